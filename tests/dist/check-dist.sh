#!/bin/bash
# Checks the release files that make dist wrote: the names and SHA256SUMS,
# the licence in each, the Windows zip's kelpo.exe under Wine against the
# build's kelpo-dive, the read-me as Notepad needs it and what it says, the
# font settings for Wine (imported into a prefix), the static site and its
# zip, the Debian package (unpacked, run, its man page, lintian) and the npm
# package's tarball (its files and licence; tests/npm uses it).
#   check-dist.sh DIST WIN_BUILD NATIVE_BUILD
set -u
[ $# -eq 3 ] || { echo "usage: $0 DIST WIN_BUILD NATIVE_BUILD" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(realpath "$1") win=$(realpath "$2") native=$(realpath "$3")
dive=$native/cli/kelpo-dive
version=$("$dive" --version) && version=${version#kelpo-dive }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-dist.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

failures=0
fail() { echo "FAIL $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok   $*"; }
# The licence's whole text, whatever the line ends. (grep -F would take each
# of its lines as a pattern of its own, and the blank ones match anything.)
licence=$(cat "$root/LICENSE")
has_licence() { [[ "$(tr -d '\r' <"$1")" == *"$licence"* ]]; }

cd "$dist" || exit 1
zip=kelpo-$version-windows-x64.zip html=kelpo-$version.html site=kelpo-web-$version
deb=kelpo-dive_${version}_amd64.deb
# npm's versions have three numbers: the fourth is folded into the third.
IFS=. read -r major minor patch tweak <<<"$version"
npm_version=$major.$minor.$((patch * 1000 + ${tweak:-0}))
tgz=kelpo-$npm_version.tgz

# Exactly the release files, each named with the version, each in SHA256SUMS.
expected=$(printf '%s\n' SHA256SUMS "$zip" "$html" "$site/" "$site.zip" "$deb" "$tgz" | sort)
[ "$(ls -1p | sort)" = "$expected" ] && pass "the release files, named with version $version" ||
  fail "dist holds $(ls -1p | tr '\n' ' '), not $(echo $expected)"
listed=$(awk '{print $2}' SHA256SUMS | sort)
present=$(find . -type f ! -name SHA256SUMS -printf '%P\n' | sort)
if [ "$listed" = "$present" ] && sha256sum --quiet -c SHA256SUMS; then
  pass "SHA256SUMS lists every file and verifies"
else
  fail "SHA256SUMS does not list exactly the files, or does not verify"
fi

# The Windows zip: the program the build made, text for Notepad, the font
# settings for Wine.
unzip -q "$zip" -d "$tmp/windows" || fail "$zip does not unpack"
members=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$members" = "LICENSE.txt README.txt kelpo.exe wine-fonts.reg " ] &&
  pass "$zip holds kelpo.exe, README.txt, LICENSE.txt, wine-fonts.reg" || fail "$zip holds $members"
for text in README.txt LICENSE.txt; do
  file=$tmp/windows/$text
  # Every line ends in CR LF; the read-me is UTF-8 with a byte-order mark.
  if [ ! -s "$file" ] || grep -q -v $'\r$' "$file" || [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" != 0d0a ]; then
    fail "$zip: $text has a line not ended by CR LF"
  else
    pass "$zip: $text has CR LF lines"
  fi
done
readme=$tmp/windows/README.txt
if [ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] && iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null &&
   grep -q "kelpo $version" "$readme" && grep -q 'インストール不要' "$readme" && grep -q 'No installation needed' "$readme"; then
  pass "$zip: README.txt is UTF-8 with a byte-order mark, in Japanese and English, version $version"
else
  fail "$zip: README.txt is not UTF-8 with a byte-order mark naming kelpo $version in both languages"
fi
has_licence "$tmp/windows/LICENSE.txt" && pass "$zip: the licence" || fail "$zip: LICENSE.txt is not LICENSE"
# What a user reads before the first start: Windows' warning and the way
# past it, how to check the zip against SHA256SUMS (with this zip's name),
# Wine's fonts; the copyright line of LICENSE; no placeholder left.
licence_line=$(grep -m1 '^Copyright (c) ' "$root/LICENSE")
missing=
for words in 'More info' 'Run anyway' '詳細情報' 'SHA256SUMS' "Get-FileHash $zip -Algorithm SHA256" \
             "certutil -hashfile $zip SHA256" 'wine regedit wine-fonts.reg' 'fonts-ipafont-gothic' "$licence_line"; do
  grep -qF -- "$words" "$readme" || missing="$missing [$words]"
done
if [ -z "$missing" ] && ! grep -q '@[A-Z]*@' "$readme"; then
  pass "$zip: README.txt says how to run and check it, how to set up Wine's fonts, and LICENSE's copyright"
else
  fail "$zip: README.txt lacks${missing:- nothing} or keeps a placeholder: $(grep -o '@[A-Z]*@' "$readme" | head -1)"
fi
# The font settings: make run's, as regedit reads them (UTF-16LE with a
# byte-order mark, CR LF); imported into a new prefix the way README.txt
# says, they give the dialogs' faces the Japanese one.
reg=$tmp/windows/wine-fonts.reg
if [ "$(head -c 2 "$reg" | od -An -tx1 | tr -d ' ')" = fffe ] &&
   cmp -s <(tail -c +3 "$reg" | iconv -f UTF-16LE -t UTF-8) <(sed 's/\r*$/\r/' "$root/scripts/wine-fonts.reg"); then
  pass "$zip: wine-fonts.reg is scripts/wine-fonts.reg in UTF-16LE with a byte-order mark"
else
  fail "$zip: wine-fonts.reg is not scripts/wine-fonts.reg in UTF-16LE with a byte-order mark and CR LF"
fi
prefix=$tmp/prefix
if (cd "$tmp/windows" && export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" &&
    unset DISPLAY && wineboot -i >/dev/null 2>&1 && wine regedit wine-fonts.reg >/dev/null 2>&1 && wineserver -w) &&
   grep -qxF '"\xff2d\xff33 \xff30\x30b4\x30b7\x30c3\x30af"="IPAPGothic"' "$prefix/system.reg" &&
   grep -qxF '"MS Shell Dlg"="IPAPGothic"' "$prefix/system.reg" && grep -qxF '"Tahoma"="IPAPGothic"' "$prefix/user.reg"; then
  pass "$zip: wine regedit wine-fonts.reg maps the dialogs' faces to IPAPGothic"
else
  fail "$zip: wine regedit wine-fonts.reg does not map ＭＳ Ｐゴシック, MS Shell Dlg and Tahoma to IPAPGothic"
fi
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1

# The self-contained page and the site: the licence in each page, the
# policy in a meta tag, the site's zip holding the folder as it is.
for page in "$html" "$site/index.html"; do
  has_licence "$page" && grep -q "^kelpo $version$" "$page" && pass "$page carries the licence and version $version" ||
    fail "$page lacks the licence or version $version"
  grep -q '<meta http-equiv="Content-Security-Policy" content="default-src '"'none'"'; ' "$page" &&
    pass "$page carries its content policy" || fail "$page has no content policy in a meta tag"
done
has_licence "$site/LICENSE.txt" && pass "$site/ holds the licence" || fail "$site/ has no LICENSE.txt"
unzip -q "$site.zip" -d "$tmp/site" && diff -r "$site" "$tmp/site/$site" >&2 &&
  [ "$(unzip -Z1 "$site.zip" | grep -cv "^$site/")" = 0 ] &&
  pass "$site.zip holds $site/ as it is" || fail "$site.zip differs from $site/"

# The Debian package, unpacked: its program, its man page, its copyright.
pkg=$tmp/deb
if dpkg-deb -x "$deb" "$pkg"; then
  got=$("$pkg/usr/bin/kelpo-dive" --version)
  [ "$got" = "kelpo-dive $version" ] && pass "$deb: kelpo-dive --version says $got" ||
    fail "$deb: kelpo-dive --version says '$got'"
  man=$pkg/usr/share/man/man1/kelpo-dive.1.gz
  page_text=$(MANWIDTH=80 man -l "$man" 2>"$tmp/man.err" | col -b)
  # The man page holds every option of the packaged program's --help.
  missing=
  for option in $("$pkg/usr/bin/kelpo-dive" --help | grep -oE '(^| )--?[a-z][a-z-]*' | sort -u); do
    grep -qe "$option" <<<"$page_text" || missing="$missing $option"
  done
  if [ -n "$page_text" ] && [ ! -s "$tmp/man.err" ] && [ -z "$missing" ] && grep -q "kelpo-dive $version" <<<"$page_text"; then
    pass "$deb: man -l shows every option of --help and version $version"
  else
    fail "$deb: the man page lacks${missing:- nothing of --help} (or version $version, or man said: $(head -c 200 "$tmp/man.err"))"
  fi
  completions="usr/share/bash-completion/completions/kelpo-dive usr/share/zsh/vendor-completions/_kelpo-dive
    usr/share/fish/vendor_completions.d/kelpo-dive.fish"
  missing=
  for file in $completions; do [ -f "$pkg/$file" ] || missing="$missing $file"; done
  [ -z "$missing" ] && pass "$deb: the completion for bash, zsh and fish where each shell looks" ||
    fail "$deb: lacks$missing"
  copyright=$pkg/usr/share/doc/kelpo-dive/copyright
  if head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' &&
     grep -q '^License: Expat$' "$copyright" && grep -qxF "Copyright: ${licence_line#Copyright (c) }" "$copyright" &&
     cmp -s <(sed -n '/^Permission/,$p' "$root/LICENSE" | sed 's/^$/./; s/^/ /') <(sed -n '/^ Permission/,$p' "$copyright"); then
    pass "$deb: the copyright file, machine-readable, with the licence"
  else
    fail "$deb: usr/share/doc/kelpo-dive/copyright is not LICENSE in Debian's machine-readable form"
  fi
  # The copyright holder maintains the package.
  holder=${licence_line#Copyright (c) * }
  maintainer=$(dpkg-deb -f "$deb" Maintainer)
  [ "${maintainer% <*}" = "$holder" ] && pass "$deb: maintained by $holder, LICENSE's copyright holder" ||
    fail "$deb: maintainer '$maintainer' is not LICENSE's copyright holder '$holder'"
else
  fail "$deb does not unpack"
fi
# The npm package: its files, each with a fixed mode, the licence, the
# version in package.json.
if mkdir -p "$tmp/npm" && tar -xzf "$tgz" -C "$tmp/npm"; then
  members=$(tar -tvzf "$tgz" | awk '{print $1, $6}' | LC_ALL=C sort | tr '\n' ' ')
  want="-rw-r--r-- package/LICENSE -rw-r--r-- package/README.md -rw-r--r-- package/kelpo-dive.wasm -rw-r--r-- package/kelpo-node.js -rw-r--r-- package/kelpo.d.ts -rw-r--r-- package/kelpo.js -rw-r--r-- package/kelpo.wasm -rw-r--r-- package/package.json -rwxr-xr-x package/bin/kelpo-dive.js "
  [ "$members" = "$want" ] && pass "$tgz holds the package's files" || fail "$tgz holds $members"
  has_licence "$tmp/npm/package/LICENSE" && pass "$tgz: the licence" || fail "$tgz: package/LICENSE is not LICENSE"
  grep -q "^  \"version\": \"$npm_version\",$" "$tmp/npm/package/package.json" && pass "$tgz: version $npm_version" ||
    fail "$tgz: package.json does not give version $npm_version"
  # What npm checks before it publishes (the version's form among it); the
  # registry named is no server at all: a dry run sends nothing.
  if out=$(npm_config_cache="$tmp/npm-cache" npm_config_userconfig="$tmp/npmrc" \
    npm publish --dry-run --offline --registry http://127.0.0.1:9/ "$tgz" 2>&1); then
    pass "$tgz: npm would publish it"
  else
    fail "$tgz: npm would not publish it: $(grep -m1 'npm error' <<<"$out")"
  fi
else
  fail "$tgz does not unpack"
fi
# Nothing of this machine in any file, unpacked or compressed: not the
# clone's folder, not the build folders, not the host's name (when it is long
# enough not to be a word of the texts, and not "localhost", which code may name).
mkdir -p "$tmp/all"
cp -r "$tmp/windows" "$tmp/deb" "$tmp/npm" "$site" "$html" "$tmp/all/" 2>/dev/null
find "$tmp/all" -name '*.gz' -exec sh -c 'zcat "$1" >"$1.text"' sh {} \;
machine=(-e "$root" -e "$native" -e "$win")
[ ${#HOME} -gt 1 ] && machine+=(-e "$HOME/")
host=$(hostname 2>/dev/null)
[ ${#host} -ge 8 ] && [ "$host" != localhost ] && machine+=(-e "$host")
if leaks=$(grep -rlaF "${machine[@]}" "$tmp/all"); then
  fail "these files hold a path or name of this machine: ${leaks//$tmp\/all\//}"
else
  pass "no file holds this clone's path, a build folder or the host's name"
fi

# Errors and warnings alike: the package has none.
lintian --pedantic "$deb" >"$tmp/lintian" 2>&1
if grep -E '^[EW]: ' "$tmp/lintian" >&2; then fail "$deb: lintian reports the lines above"; else
  pass "$deb: lintian reports no error or warning"; fi

# kelpo.exe runs on any Windows: it needs no DLL beyond the system's.
imports=$(x86_64-w64-mingw32-objdump -p "$tmp/windows/kelpo.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -f | tr '\n' ' ')
foreign=$(tr ' ' '\n' <<<"$imports" | grep -viE '^(kernel32|user32|gdi32|msvcrt|advapi32|comctl32|comdlg32|shell32|ole32|oleaut32|version|imm32|uxtheme)\.dll$' | grep . | tr '\n' ' ')
[ -n "$imports" ] && [ -z "$foreign" ] && pass "$zip: kelpo.exe imports only system DLLs ($imports)" ||
  fail "$zip: kelpo.exe needs DLLs that Windows does not have: ${foreign:-(no import table read)}"
# The zip's kelpo.exe is the one the Wine tests of the Windows build drive,
# byte for byte, and it dives as the native kelpo-dive does.
cmp -s "$tmp/windows/kelpo.exe" "$win/app/kelpo.exe" && pass "$zip: kelpo.exe is the Windows build's, byte for byte" ||
  fail "$zip: kelpo.exe differs from $win/app/kelpo.exe, which the Wine tests ran (a build folder configured before a change of the toolchain file keeps its old flags: make clean)"
if "$root/tests/wine/run-in-wine.sh" --locale ja_JP.UTF-8 "$root/tests/wine/dive-exact.sh" \
     "$win/tests/wine/kelpo-ui-test.exe" "$tmp/windows/kelpo.exe" "$dive" >"$tmp/wine.log" 2>&1; then
  pass "$zip: kelpo.exe under Wine dives as kelpo-dive does ($(grep -c 'same bytes' "$tmp/wine.log") chains)"
else
  cat "$tmp/wine.log" >&2
  fail "$zip: kelpo.exe under Wine does not dive as kelpo-dive does"
fi

# make dist DIST=folder replaces the folder whole: one of someone's own, not
# an earlier release, is refused and left as it was.
mkdir -p "$tmp/own" && echo mine >"$tmp/own/notes.txt"
if ! SOURCE_DATE_EPOCH=1 "$root/scripts/dist.sh" "$native" "$win" "$tmp" "$tmp" "$tmp/own" 2>"$tmp/own.err" &&
   grep -q 'not an earlier release' "$tmp/own.err" && [ "$(cat "$tmp/own/notes.txt")" = mine ]; then
  pass "make dist refuses to replace a folder that is not an earlier release"
else
  fail "make dist replaced or emptied a folder of someone's own ($(cat "$tmp/own.err"))"
fi

[ $failures -eq 0 ] && echo "release files: all checks passed" || echo "release files: $failures checks failed" >&2
[ $failures -eq 0 ]
