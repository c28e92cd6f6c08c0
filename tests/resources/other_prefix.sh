#!/usr/bin/env bash
# Installed to another prefix than the build was configured for (cmake
# --install build --prefix DIR, as the README's ~/.local): --help, the
# missing-file box (its line on stderr) and the man page name the example
# settings file that this install put there, not the configured path.
set -euo pipefail
build=${VR_BUILD_DIR:?the build folder, set by CTest}
configured=${VR_EXAMPLE_PATH:?set by CTest}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vr-prefix.XXXXXX")
pid=
trap '[ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || {
    cat "$scratch/install.log" >&2
    fail "cmake --install --prefix $prefix"
}
program=$prefix/bin/vorrim-rozi
examples=$(find "$prefix" -path '*/vorrim-rozi/ConfigVorrim-Rozi.example.txt')
[ "$(wc -l <<<"$examples")" = 1 ] && [ -f "$examples" ] || fail "installed examples: $examples"
example=$examples
[ "$example" != "$configured" ] || fail "the scratch prefix is the configured one"

help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help) ||
    fail "the installed program's --help failed"
grep -qxF "  $example" <<<"$help" || fail "--help does not name $example: $help"

# Started in a folder without a settings file, the program writes the box's
# text to stderr before it shows the box (which waits for a click).
mkdir -m 0700 "$scratch/empty" "$scratch/slots"
(cd "$scratch/empty" && exec env QT_QPA_PLATFORM=offscreen \
    VORRIM_ROZI_SLOT_FOLDER="$scratch/slots" "$program") >/dev/null 2>"$scratch/err" &
pid=$!
for _ in $(seq 200); do
    grep -q 'installed as' "$scratch/err" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=
grep -qF "An example settings file is installed as $example" "$scratch/err" ||
    fail "the missing-file box does not name $example: $(cat "$scratch/err")"

# The man page names the example by its place under the prefix.
page=$(zcat -f "$(find "$prefix" -name 'vorrim-rozi.1*' | head -n1)" | sed 's/\\-/-/g')
named=$(sed -n 's/^\.I \(.*ConfigVorrim-Rozi\.example\.txt\)$/\1/p' <<<"$page")
[ -n "$named" ] || fail "the man page names no example"
[ "$prefix/$named" = "$example" ] || fail "the man page names $named, not under the prefix"
grep -qF "$configured" <<<"$page" && fail "the man page names the configured $configured"
echo "PASS"
