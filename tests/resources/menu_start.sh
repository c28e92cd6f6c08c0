#!/usr/bin/env bash
# The desktop menu's way in, installed into a scratch root (cmake --install
# with DESTDIR): the menu entry names the launcher by its absolute path, so it
# works without the prefix's bin/ on PATH; the launcher starts the program in
# $XDG_CONFIG_HOME/vorrim-rozi (else ~/.config/vorrim-rozi), the first time
# with a copy of the installed example set to AutoSynch=0, and leaves an
# existing settings file alone. A stub program (VR_LAUNCH_PROGRAM) reports
# where it was started and what it found there.
set -euo pipefail
build=${VR_BUILD_DIR:?the build folder, set by CTest}
bindir=${VR_BINDIR:?the full bin folder, set by CTest}
example_path=${VR_EXAMPLE_PATH:?set by CTest}
src=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vr-menu.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

root=$scratch/root
DESTDIR=$root cmake --install "$build" >"$scratch/install.log" 2>&1 || {
    cat "$scratch/install.log" >&2
    fail "cmake --install"
}

# The menu entry: Exec and TryExec give the launcher's installed path.
desktop=$(find "$root" -path '*/applications/vorrim-rozi.desktop')
[ -f "$desktop" ] || fail "no menu entry installed"
launcher=$bindir/vorrim-rozi-launch
for key in Exec TryExec; do
    value=$(sed -n "s/^$key=//p" "$desktop")
    [ "$value" = "$launcher" ] || fail "$key=$value, not $launcher"
done
[ -x "$root$launcher" ] || fail "no executable launcher at $launcher"
grep -q '@' "$desktop" && fail "placeholder left in the menu entry: $(grep '@' "$desktop")"

# The example where the program says it is (its --help, with no display).
example=$root$example_path
cmp -s "$example" "$src/resources/ConfigVorrim-Rozi.example.txt" ||
    fail "no example settings file at $example_path"
program=$root$bindir/vorrim-rozi
help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help) ||
    fail "the installed program's --help failed"
grep -qF "$example_path" <<<"$help" || fail "--help does not name $example_path"

stub=$scratch/stub
cat >"$stub" <<'STUB'
#!/bin/sh
echo "folder=$PWD"
echo "autosynch=$(sed -n 's/^AutoSynch=\([^;]*\);.*/\1/p' ConfigVorrim-Rozi.txt)"
echo "args=$*"
STUB
chmod +x "$stub"

# Runs the menu entry's command as a menu would, with a PATH that lacks the
# prefix's bin/ and the given environment; prints the stub's report.
start() { # VAR=VALUE...
    env -i PATH=/usr/bin:/bin VR_LAUNCH_PROGRAM="$stub" "$@" "$root$launcher" one two
}
report() { # REPORT KEY
    sed -n "s/^$2=//p" <<<"$1"
}

# The copy is the example with AutoSynch=0, byte for byte otherwise (CR LF).
expected=$scratch/expected
sed 's/^AutoSynch=1;/AutoSynch=0;/' "$example" >"$expected"
grep -q $'^AutoSynch=0;\r$' "$expected" || fail "the example has no AutoSynch=1 line"

# Where the settings folder is, by the environment: XDG_CONFIG_HOME when it
# is an absolute path, else ~/.config.
declare -A cases=(
    [xdg]="XDG_CONFIG_HOME=$scratch/xdg HOME=$scratch/home1|$scratch/xdg/vorrim-rozi"
    [home]="HOME=$scratch/home2|$scratch/home2/.config/vorrim-rozi"
    [empty]="XDG_CONFIG_HOME= HOME=$scratch/home3|$scratch/home3/.config/vorrim-rozi"
    [relative]="XDG_CONFIG_HOME=xdg HOME=$scratch/home4|$scratch/home4/.config/vorrim-rozi"
)
for name in xdg home empty relative; do
    IFS='|' read -r environment folder <<<"${cases[$name]}"
    # shellcheck disable=SC2086 # the case's VAR=VALUE words
    out=$(start $environment) || fail "$name: the launcher failed"
    [ "$(report "$out" folder)" = "$folder" ] ||
        fail "$name: started in $(report "$out" folder), not $folder"
    [ "$(report "$out" autosynch)" = 0 ] || fail "$name: AutoSynch=$(report "$out" autosynch)"
    [ "$(report "$out" args)" = "one two" ] || fail "$name: arguments '$(report "$out" args)'"
    cmp -s "$folder/ConfigVorrim-Rozi.txt" "$expected" || fail "$name: the copy is not the example"
    [ "$(ls -A "$folder")" = ConfigVorrim-Rozi.txt ] || fail "$name: left in the folder: $(ls -A "$folder")"
done

# Neither XDG_CONFIG_HOME nor HOME an absolute path: no settings folder to
# start in. The launcher says so and ends, and makes nothing, under / or
# under the folder it was started from.
root_config=$([ -e /.config ] && echo there || echo none)
mkdir "$scratch/cwd"
for environment in "" "HOME=" "HOME=home XDG_CONFIG_HOME=xdg" "XDG_CONFIG_HOME="; do
    # shellcheck disable=SC2086 # the case's VAR=VALUE words
    out=$(cd "$scratch/cwd" && start $environment 2>"$scratch/err") &&
        fail "'$environment': the launcher started the program: $out"
    grep -q '^vorrim-rozi-launch: neither XDG_CONFIG_HOME nor HOME' "$scratch/err" ||
        fail "'$environment': no message: $(cat "$scratch/err")"
    [ -z "$out" ] || fail "'$environment': the program ran: $out"
    [ -z "$(ls -A "$scratch/cwd")" ] || fail "'$environment': made $(ls -A "$scratch/cwd")"
    [ "$root_config" = there ] || [ ! -e /.config ] || fail "'$environment': made /.config"
done

# A settings file of the user's (here one that polls at once) is never
# replaced, and a dangling link in its place is left for the program.
folder=$scratch/xdg/vorrim-rozi
printf 'ComCat1=COM3;\r\nAutoSynch=1;\r\n' >"$folder/ConfigVorrim-Rozi.txt"
before=$(cksum <"$folder/ConfigVorrim-Rozi.txt")
out=$(start XDG_CONFIG_HOME="$scratch/xdg")
[ "$(report "$out" autosynch)" = 1 ] || fail "the user's file was replaced"
[ "$(cksum <"$folder/ConfigVorrim-Rozi.txt")" = "$before" ] || fail "the user's file was changed"
rm "$folder/ConfigVorrim-Rozi.txt"
ln -s "$scratch/elsewhere" "$folder/ConfigVorrim-Rozi.txt"
start XDG_CONFIG_HOME="$scratch/xdg" >/dev/null
[ ! -e "$scratch/elsewhere" ] || fail "a copy was written through a dangling link"

# Without the stub, the launcher starts the program installed next to it.
version=$(env -i PATH=/usr/bin:/bin HOME="$scratch/home5" "$root$launcher" --version) ||
    fail "the launcher did not start the installed program"
[ "$version" = "$("$program" --version)" ] || fail "the launcher started: $version"
echo "PASS"
