#!/bin/bash
# Packs the release files into OUT from the release builds (make dist builds
# them first): kelpo.exe in a zip with its read-me, the licence and the
# font settings for Wine, the self-contained page, the page as a static
# site (a folder and its zip), kelpo-dive's Debian package, the npm package
# (the engine and kelpo-dive as WebAssembly) and SHA256SUMS. Every name but
# SHA256SUMS carries the version that kelpo-dive --version prints (the npm
# package npm's form of it); every time in a file is SOURCE_DATE_EPOCH's
# (the last commit's), but the npm package's, which npm pack fixes.
#   dist.sh NATIVE_BUILD WIN_BUILD WEB_OUT NPM_PACKAGE OUT
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 NATIVE_BUILD WIN_BUILD WEB_OUT NPM_PACKAGE OUT" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(realpath "$1") win=$(realpath "$2") web=$(realpath "$3") npm=$(realpath "$4") out=$(realpath -m "$5")

die() { echo "dist: $*" >&2; exit 1; }
# OUT is replaced whole, so it must be empty or an earlier release: never a
# folder of someone's own that DIST= named by mistake.
if [ -e "$out" ] && [ -n "$(ls -A "$out" 2>/dev/null)" ] && [ ! -f "$out/SHA256SUMS" ]; then
  die "$out holds files but no SHA256SUMS, so it is not an earlier release; not replacing it"
fi
[ -n "${SOURCE_DATE_EPOCH:-}" ] || die "SOURCE_DATE_EPOCH is not set (make dist takes it from the last commit)"
for tool in zip cpack sha256sum npm node iconv; do
  command -v "$tool" >/dev/null || die "$tool is missing (make deps installs it)"
done
# Member times of the zips are local times: the same on every machine in UTC.
export TZ=UTC LC_ALL=C
umask 022

dive=$native/cli/kelpo-dive
[ -x "$dive" ] || die "no kelpo-dive at $dive"
version=$("$dive" --version)
version=${version#kelpo-dive }
[[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || die "kelpo-dive --version gives no version: $version"
exe=$win/app/kelpo.exe
page=$web/kelpo.html
[ -f "$exe" ] || die "no kelpo.exe at $exe"
[ -f "$page" ] && [ -f "$web/index.html" ] || die "no page in $web"
# The npm package has a version of npm's own (three numbers); the kelpo-dive
# inside it says which program it is.
npm_version=$(sed -n 's/^  "version": "\(.*\)",$/\1/p' "$npm/package.json" 2>/dev/null)
[[ $npm_version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] && [ "$(node "$npm/bin/kelpo-dive.js" --version 2>/dev/null)" = "kelpo-dive $version" ] ||
  die "no npm package of kelpo $version in $npm"
[ -f "$native/cli/kelpo-dive.1.gz" ] || die "kelpo-dive has no man page: help2man is missing (make deps installs it)"

stage=$native/dist-stage
rm -rf "$out" "$stage"
mkdir -p "$out" "$stage"

# A zip that depends only on the names, modes and contents of its files:
# members in name order, each with the release time, no owner or extra
# fields, no folder entries.
make_zip() {  # ZIP DIR PATH...
  local zip=$1 dir=$2
  shift 2
  (cd "$dir"
   find "$@" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
   find "$@" -type f | sort | zip -X -D -9 -q "$zip" -@)
}
crlf() { sed 's/\r*$/\r/' "$@"; }

# kelpo.exe with a read-me and the licence as Notepad opens them everywhere
# (UTF-8 with a byte-order mark, CR LF), and the font settings that make run
# gives Wine, as regedit reads them whatever the code page (UTF-16LE with a
# byte-order mark). The read-me's copyright line is LICENSE's.
copyright=$(sed -n 's/^Copyright (c) //p' "$root/LICENSE")
[ -n "$copyright" ] && [[ $copyright != *[\|/\&]* ]] || die "LICENSE has no plain \"Copyright (c) YEAR HOLDER\" line"
windows=$stage/windows
mkdir -p "$windows"
install -m 755 "$exe" "$windows/kelpo.exe"
{ printf '\357\273\277'
  sed -e "s/@VERSION@/$version/g" -e "s/@COPYRIGHT@/$copyright/g" "$root/packaging/windows/README.txt" | crlf
} >"$windows/README.txt"
crlf "$root/LICENSE" >"$windows/LICENSE.txt"
{ printf '\377\376'; crlf "$root/scripts/wine-fonts.reg" | iconv -f UTF-8 -t UTF-16LE; } >"$windows/wine-fonts.reg"
chmod 644 "$windows/README.txt" "$windows/LICENSE.txt" "$windows/wine-fonts.reg"
make_zip "$out/kelpo-$version-windows-x64.zip" "$windows" kelpo.exe README.txt LICENSE.txt wine-fonts.reg

install -m 644 "$page" "$out/kelpo-$version.html"

# The served page: whatever the web build wrote beside index.html, but the
# self-contained page, which has a file of its own.
site=kelpo-web-$version
mkdir -p "$out/$site"
(cd "$web" && find . -type f ! -name kelpo.html -printf '%P\n') | while read -r name; do
  install -D -m 644 "$web/$name" "$out/$site/$name"
done
install -m 644 "$root/LICENSE" "$out/$site/LICENSE.txt"
make_zip "$out/$site.zip" "$out" "$site"

rm -rf "$native/package"
(cd "$native" && cpack -G DEB >/dev/null) || die "cpack could not make kelpo-dive's package"
debs=("$native"/package/kelpo-dive_"$version"_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || die "cpack made no kelpo-dive_${version}_*.deb"
install -m 644 "${debs[0]}" "$out/"

# npm pack writes every member with one fixed time and a mode of 644 or 755,
# in an order of its own that depends only on the names.
npm pack --silent --pack-destination "$out" "$npm" >/dev/null || die "npm pack failed in $npm"
[ -f "$out/kelpo-$npm_version.tgz" ] || die "npm pack wrote no kelpo-$npm_version.tgz"

(cd "$out" && find . -type f -printf '%P\n' | sort | xargs -d '\n' sha256sum) >"$stage/SHA256SUMS"
mv "$stage/SHA256SUMS" "$out/SHA256SUMS"
rm -rf "$stage"
echo "dist: kelpo $version in $out:"
(cd "$out" && ls -1p | sed 's/^/  /')
