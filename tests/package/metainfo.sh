#!/usr/bin/env bash
# The software-centre listing validates (infos count as failures too), names
# the menu entry the program installs, lists the project version as its newest
# release, and states the licence of LICENSE.
set -euo pipefail
src=${VR_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
version=${VR_VERSION:?the project version, set by CTest}
metainfo=$src/packaging/io.github.vorrimrozi.VorrimRozi.metainfo.xml
fail() { echo "FAIL: $*" >&2; exit 1; }

appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate"

# The first <tag ...>value</tag> of the file, or the first ATTR="..." of <tag>.
element() { sed -n "s|.*<$1[^>]*>\([^<]*\)</$1>.*|\1|p" "$metainfo" | head -n1; }
attribute() { sed -n "s|.*<$1 [^>]*$2=\"\([^\"]*\)\".*|\1|p" "$metainfo" | head -n1; }

launchable=$(element launchable)
[ -f "$src/resources/$launchable" ] || [ -f "$src/resources/$launchable.in" ] ||
    fail "launchable '$launchable' is not resources/$launchable(.in)"

newest=$(attribute release version)
[ "$newest" = "$version" ] || fail "newest release '$newest', project version '$version'"

licence=$(element project_license)
head -n1 "$src/LICENSE" | grep -qx "$licence License" ||
    fail "project_license '$licence' but LICENSE begins '$(head -n1 "$src/LICENSE")'"
echo "metainfo ok: launchable $launchable, release $newest, licence $licence"
