#!/usr/bin/env bash
# Builds the Debian package of this build folder with cpack, unpacks it into a
# scratch root (dpkg -x) and checks what a user gets: its control fields and
# dependencies, every file the desktop and the software centre need, and no
# file besides them (no test program or tool).
set -euo pipefail
src=${VR_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
build=${VR_BUILD_DIR:?the build folder, set by CTest}
version=${VR_VERSION:?the project version, set by CTest}
prefix=${VR_PREFIX:?the install prefix, set by CTest}
p=${prefix#/} # the prefix as a path inside the package: usr, usr/local
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vr-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# cpack first brings the build up to date (nothing to do after a full build).
if ! (cd "$build" && cpack -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack -G DEB"
fi
debs=("$scratch"/out/vorrim-rozi_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "no single vorrim-rozi_*.deb in: $(ls "$scratch/out")"
deb=${debs[0]}

# Control fields: name, version, section, a maintainer with an address that
# the README gives, a description, the libraries the program links declared
# as dependencies, and the Wayland platform plugin recommended.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vorrim-rozi ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), project version $version"
[ "$(field Section)" = hamradio ] || fail "Section: $(field Section)"
field Maintainer | grep -Eq '^[^<]+ <[^@> ]+@[^> ]+>$' || fail "Maintainer: $(field Maintainer)"
address=$(field Maintainer | sed 's/.*<\(.*\)>/\1/')
grep -qF "$address" "$src/README.md" || fail "the README does not name the maintainer's $address"
[ "$(field Recommends)" = qt6-wayland ] || fail "Recommends: $(field Recommends)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
depends_names=$(sed -e 's/ *([^)]*)//g' -e 's/ *[,|] */\n/g' <<<"$depends")
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
    grep -qxF "$lib" <<<"$depends_names" || fail "Depends lacks $lib: $depends"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"

metainfo=$p/share/metainfo/io.github.vorrimrozi.VorrimRozi.metainfo.xml
desktop=$p/share/applications/vorrim-rozi.desktop
expected=(
    "$desktop"
    "$metainfo"
    "$p/share/icons/hicolor/scalable/apps/vorrim-rozi.svg"
    "$p/share/man/man1/vorrim-rozi.1.gz"
    "$p/share/man/man1/vorrim-rozi-launch.1.gz"
    "$p/share/man/man1/vorrim-rozi-log.1.gz"
    "$p/share/doc/vorrim-rozi/copyright"
    "$p/share/doc/vorrim-rozi/changelog.gz"
)
for size in 16 32 48 64 128 256; do
    expected+=("$p/share/icons/hicolor/${size}x$size/apps/vorrim-rozi.png")
done
for f in "${expected[@]}"; do
    [[ -f $root/$f && -s $root/$f ]] || fail "missing or empty: /$f"
done
[ -x "$root/$p/bin/vorrim-rozi" ] || fail "no executable /$p/bin/vorrim-rozi"
[ -x "$root/$p/bin/vorrim-rozi-log" ] || fail "no executable /$p/bin/vorrim-rozi-log"
# The logger runs where no display is, and links no Qt.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/$p/bin/vorrim-rozi-log" --version)" = "vorrim-rozi-log $version" ] ||
    fail "the packaged logger does not give its version"
! ldd "$root/$p/bin/vorrim-rozi-log" | grep -q libQt || fail "the packaged logger links Qt"
cmp -s "$root/$p/share/doc/vorrim-rozi/copyright" "$src/LICENSE" || fail "copyright is not LICENSE"
# The launcher's page is the program's, by a link inside the package.
[ "$(readlink "$root/$p/share/man/man1/vorrim-rozi-launch.1.gz")" = vorrim-rozi.1.gz ] ||
    fail "vorrim-rozi-launch.1.gz is no link to vorrim-rozi.1.gz"
newest=$(zcat "$root/$p/share/doc/vorrim-rozi/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$newest" = "$version" ] || fail "the changelog's newest entry is $newest, the version $version"

# The example settings file, with the port key the program reads first.
example=$(find "$root/$p/share" -name 'ConfigVorrim-Rozi*.txt' | head -n1)
[ -n "$example" ] || fail "no example settings file under /$p/share"
grep -q '^ComCat1=' "$example" || fail "example settings without ComCat1: ${example#"$root"}"

# The example the program names (in its error box and --help) is the one of
# the package: asked in the unpacked tree, the program names the file there.
named=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/$p/bin/vorrim-rozi" --help |
    sed -n 's/^  \(\/.*\)$/\1/p')
[[ $named == "$root/$p/share/"* && -f $named ]] || fail "the program names the example $named"

# The menu entry starts something the package installs: Exec and TryExec
# name either a file in the package (absolute) or a program in its bin/.
bin_programs=(vorrim-rozi vorrim-rozi-log)
for key in Exec TryExec; do
    cmd=$(sed -n "s/^$key=\([^ ]*\).*/\1/p" "$root/$desktop")
    case $cmd in
    "") [ "$key" = TryExec ] || fail "menu entry without Exec" ;;
    /*) [ -x "$root$cmd" ] || fail "$key=$cmd is not an executable file of the package" ;;
    *) [ -x "$root/$p/bin/$cmd" ] || fail "$key=$cmd is not in /$p/bin of the package" ;;
    esac
    case $cmd in "$prefix"/bin/* | [!/]*) bin_programs+=("${cmd##*/}") ;; esac
done

# The listing validates in the installed tree, which also finds its menu entry
# and icon there.
appstreamcli validate-tree --no-net --strict "$root/$p" >"$scratch/validate.log" 2>&1 || {
    cat "$scratch/validate.log" >&2
    fail "appstreamcli validate-tree"
}

# The man pages render without a groff warning.
for page in vorrim-rozi vorrim-rozi-log; do
    warnings=$(zcat "$root/$p/share/man/man1/$page.1.gz" | groff -man -ww -z -Tutf8 2>&1) || true
    [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# Nothing else: only the program's own folders, and in bin/ only the
# program, the logger and what the menu entry starts.
while IFS= read -r f; do
    rel=${f#"$root"/}
    [ "${rel#"$p"/}" != "$rel" ] || fail "file outside /$p in the package: /$rel"
    case ${rel#"$p"/} in
    bin/*)
        name=${rel#"$p"/bin/}
        [[ " ${bin_programs[*]} " == *" $name "* ]] || fail "unexpected program in the package: /$rel"
        ;;
    share/applications/vorrim-rozi.desktop | share/metainfo/"${metainfo##*/}") ;;
    share/man/man1/vorrim-rozi.1.gz | share/man/man1/vorrim-rozi-launch.1.gz) ;;
    share/man/man1/vorrim-rozi-log.1.gz) ;;
    share/icons/hicolor/*/apps/vorrim-rozi.*) ;;
    share/doc/vorrim-rozi/* | share/vorrim-rozi/* | lib/vorrim-rozi/* | libexec/vorrim-rozi/*) ;;
    *) fail "unexpected file in the package: /$rel" ;;
    esac
done < <(find "$root" ! -type d)
# Debian's own checker, where it is installed, finds no error and no warning
# in the package as a system package for /usr: this one when built for /usr,
# else one packed for /usr from the same build (the program finds its example
# from its own place, and the menu entry is written for the prefix packed to).
if command -v lintian >/dev/null; then
    system_deb=$deb
    if [ "$prefix" != /usr ]; then
        (cd "$build" && cpack -G DEB -D CPACK_PACKAGING_INSTALL_PREFIX=/usr -B "$scratch/usr") \
            >"$scratch/cpack-usr.log" 2>&1 || {
            cat "$scratch/cpack-usr.log" >&2
            fail "cpack -G DEB for /usr"
        }
        system_deb=$(echo "$scratch"/usr/vorrim-rozi_*.deb)
    fi
    lintian --fail-on error,warning "$system_deb" >"$scratch/lintian.log" 2>&1 || {
        grep -v 'root privileges' "$scratch/lintian.log" >&2
        fail "lintian"
    }
else
    echo "lintian not run: it is not installed"
fi
echo "package ok: $(basename "$deb"), Depends: $depends"
