#!/usr/bin/env bash
# Makes the release a user installs: dist/fragscope-<version>-windows.zip with both DLLs,
# their install and uninstall scripts, the example pages, the install guide and the
# licence. The version is the one in resources/version.h, which the version resource
# shows. Two runs on the same commit give the same bytes: the zip's one time stamp is the
# commit's (or SOURCE_DATE_EPOCH), and the script writes it twice to check.
#
#   scripts/package.sh [--no-build] [--out DIR]
#     --no-build   package the DLLs already in dist/ (scripts/build.sh puts them there)
#     --out DIR    write the zip into DIR instead of dist/
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
out=dist
while [ $# -gt 0 ]; do
    case "$1" in
        --no-build) build=0 ;;
        --out) out="${2:?--out needs a folder}"; shift ;;
        *) echo "usage: scripts/package.sh [--no-build] [--out DIR]" >&2; exit 2 ;;
    esac
    shift
done

define() { sed -n "s/^#define $1 \(.*\)$/\1/p" resources/version.h; }
version=$(define FRAGSCOPE_VERSION_TEXT | tr -d '"')
numbers="$(define FRAGSCOPE_VERSION_MAJOR).$(define FRAGSCOPE_VERSION_MINOR)"
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+$ ]] || [ "$version" != "$numbers" ]; then
    echo "package.sh: resources/version.h: the text \"$version\" is not the numbers' $numbers" >&2
    exit 1
fi

[ "$build" = 1 ] && scripts/build.sh
for dll in dist/x86/NPSrvwatch.dll dist/x64/NPSrvwatch.dll; do
    [ -f "$dll" ] || { echo "package.sh: $dll is missing: run scripts/build.sh" >&2; exit 1; }
done

timestamp="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 1767225600)}"
mkdir -p "$out"
zip="$out/fragscope-$version-windows.zip"
make_zip() {
    "${PYTHON:-python3}" packaging/make_release.py --version "$version" --timestamp "$timestamp" \
        --dll32 dist/x86/NPSrvwatch.dll --dll64 dist/x64/NPSrvwatch.dll \
        --examples examples --license LICENSE --out "$1"
}
make_zip "$zip"
make_zip "$zip.again"
first=$(sha256sum < "$zip" | cut -d' ' -f1)
second=$(sha256sum < "$zip.again" | cut -d' ' -f1)
rm -f "$zip.again"
if [ "$first" != "$second" ]; then
    echo "package.sh: two writes of the zip differ ($first, $second)" >&2
    exit 1
fi
echo "== $zip: $(stat -c %s "$zip") bytes, sha256 $first"
