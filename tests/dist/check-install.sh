#!/bin/bash
# make install under a PREFIX and with a DESTDIR puts kelpo-dive, its man
# page, its documents and its completion for bash, zsh and fish where the
# prefix says (bash-completion then finds it by the command's name); make uninstall takes them
# away again. It builds in a folder of its own, so the clone's own install
# list stays as it was.
#   check-install.sh [JOBS]
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-install.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL $*" >&2; failures=$((failures + 1)); }
expected="bin/kelpo-dive share/bash-completion/completions/kelpo-dive share/doc/kelpo-dive/changelog.gz \
share/doc/kelpo-dive/copyright share/fish/vendor_completions.d/kelpo-dive.fish share/man/man1/kelpo-dive.1.gz \
share/zsh/site-functions/_kelpo-dive"

for case in "prefix:PREFIX=$tmp/out/prefix:$tmp/out/prefix" "destdir:PREFIX=/opt/kelpo DESTDIR=$tmp/out/stage:$tmp/out/stage/opt/kelpo"; do
  IFS=: read -r name vars top <<<"$case"
  # shellcheck disable=SC2086
  make -C "$root" --no-print-directory install $vars INSTALL_BUILD="$tmp/build" JOBS="${1:-2}" >"$tmp/$name.log" 2>&1 ||
    { tail -n 20 "$tmp/$name.log" >&2; fail "$name: make install $vars"; continue; }
  got=$(cd "$top" 2>/dev/null && find . -type f -printf '%P\n' | sort | tr '\n' ' ')
  [ "$got" = "$expected " ] || fail "$name: make install $vars wrote '$got' under $top"
  version=$("$top/bin/kelpo-dive" --version) || fail "$name: the installed kelpo-dive does not run"
  MANWIDTH=80 man -l "$top/share/man/man1/kelpo-dive.1.gz" 2>/dev/null | grep -q "$version" ||
    fail "$name: the installed man page does not show $version"
  loaded=$(XDG_DATA_DIRS=$top/share HOME=$tmp bash --norc --noprofile -c \
    'source /usr/share/bash-completion/bash_completion; __load_completion kelpo-dive && complete -p kelpo-dive' 2>&1)
  [ "$loaded" = "complete -F _kelpo_dive kelpo-dive" ] ||
    fail "$name: bash-completion does not load the installed completion: $loaded"
  # shellcheck disable=SC2086
  make -C "$root" --no-print-directory uninstall $vars INSTALL_BUILD="$tmp/build" >>"$tmp/$name.log" 2>&1 || fail "$name: make uninstall $vars"
  left=$(find "$tmp/out" -type f | tr '\n' ' ')
  [ -z "$left" ] || fail "$name: make uninstall $vars left $left"
  [ -d "$top/share/doc/kelpo-dive" ] && fail "$name: make uninstall left the documents' folder"
  [ $failures -eq 0 ] && echo "ok   make install and uninstall with $vars"
done
[ $failures -eq 0 ]
