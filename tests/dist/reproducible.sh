#!/bin/bash
# Two make dist runs from two fresh clones of the last commit, in folders of
# different names and depths, at different times, under a different umask,
# time zone and locale, must write the same bytes. A difference names the
# file and its first differing offset, and for a zip or a package the member.
#   reproducible.sh [JOBS]
set -u
jobs=${1:-2}
root=$(cd "$(dirname "$0")/../.." && pwd)
head=$(git -C "$root" rev-parse -q --verify HEAD) ||
  { echo "reproducible: $root is not a git clone with a commit to build" >&2; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-reproducible.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

build() {  # FOLDER UMASK TZ LANG
  git -c advice.detachedHead=false clone -q "$root" "$1" || exit 1
  [ "$(git -C "$1" rev-parse HEAD)" = "$head" ] || { echo "FAIL the clone in $1 is not at $head" >&2; exit 1; }
  echo "make dist in $1 (umask $2, TZ=$3, LANG=$4)"
  (cd "$1" && umask "$2" && TZ=$3 LANG=$4 LC_ALL= make dist JOBS="$jobs" >"$tmp/$(basename "$1").log" 2>&1) || {
    tail -n 30 "$tmp/$(basename "$1").log" >&2
    echo "FAIL make dist in $1" >&2
    exit 1
  }
}
build "$tmp/one/kelpo" 022 UTC C.UTF-8
# A later second and a different clock reading in every time a tool might
# take.
sleep 2
build "$tmp/two/a-longer-folder-name/kelpo-again" 002 Asia/Tokyo ja_JP.UTF-8
a=$tmp/one/kelpo/dist b=$tmp/two/a-longer-folder-name/kelpo-again/dist

# First differing offset (from 0) of two files, or nothing when equal.
first_difference() {
  cmp "$1" "$2" 2>/dev/null | sed -n 's/.* differ: byte \([0-9]*\),.*/\1/p' | { read -r n && echo $((n - 1)); }
}
# The members of an archive that differ, unpacked side by side.
differing_members() {  # FILE_A FILE_B
  local x=$tmp/x y=$tmp/y
  rm -rf "$x" "$y"
  mkdir -p "$x" "$y"
  case $1 in
    *.zip) unzip -q "$1" -d "$x"; unzip -q "$2" -d "$y" ;;
    *.deb) dpkg-deb -R "$1" "$x"; dpkg-deb -R "$2" "$y" ;;
    *.tgz) tar -xzf "$1" -C "$x"; tar -xzf "$2" -C "$y" ;;
    *) return ;;
  esac
  diff -rq "$x" "$y" | sed "s|$x/||; s|$y/||; s/^/    member: /"
}

status=0
files=$( (cd "$a" && find . -type f -printf '%P\n'; cd "$b" && find . -type f -printf '%P\n') | sort -u)
for name in $files; do
  if [ ! -f "$a/$name" ] || [ ! -f "$b/$name" ]; then
    echo "FAIL $name: written by one run only" >&2
    status=1
  elif offset=$(first_difference "$a/$name" "$b/$name") && [ -n "$offset" ]; then
    echo "FAIL $name: differs first at offset $offset" >&2
    differing_members "$a/$name" "$b/$name" >&2
    status=1
  else
    echo "same bytes: $name"
  fi
done
[ $status -eq 0 ] && echo "make dist is reproducible: $(echo "$files" | wc -l) files equal"
exit $status
