#!/bin/bash
# kelpo-dive's completion for bash, zsh and fish names exactly the options and
# the encoding names that its --help gives; each is driven as its shell
# drives it, on options, on --encoding's names (also after an =, and in
# capitals for bash) and on --phrases files (also with a space in the name).
# Usage: completion_test.sh KELPO_DIVE COMPLETION_FOLDER
set -u
dive=$1
folder=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
same() {  # what, expected, got
  [ "$2" = "$3" ] && echo "ok   $1" || fail "$1: expected '$2', got '$3'"
}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/kelpo-completion.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
words() { tr ' ' '\n' | sed '/^$/d' | sort -u | tr '\n' ' '; }

help=$("$dive" --help)
options=$(grep -oE '^  (-[a-z], )?--[a-z]+' <<<"$help" | tr -d ',' | words)
# The names --help gives in --encoding's entry that kelpo-dive takes.
entry=$(awk '/^  --encoding/ {on = 1; print; next} on && /^  -/ {exit} on' <<<"$help")
encodings=
for name in $(grep -oE '[[:alnum:]_-]+' <<<"$entry" | sort -u); do
  "$dive" --encoding "$name" --version >/dev/null 2>&1 && encodings+="$name "
done
encodings=$(words <<<"$encodings")
[ "$options" = "--breakage --count --encoding --height --help --phrases --seed --version --width -h " ] ||
  fail "--help's options read as '$options'"
[ -n "$encodings" ] || fail "no encoding names in --help"

# The lists each script names.
bash_script=$folder/kelpo-dive.bash zsh_script=$folder/_kelpo-dive fish_script=$folder/kelpo-dive.fish
same "bash: the options of --help" "$options" \
  "$(sed -n "s/^ *local options='\(.*\)'$/\1/p" "$bash_script" | words)"
same "bash: the encodings of --help" "$encodings" \
  "$(sed -n "s/^ *local encodings='\(.*\)'$/\1/p" "$bash_script" | words)"
same "zsh: the options of --help" "$options" \
  "$(grep -v '^#' "$zsh_script" | sed 's/\[[^]]*\]//g' | grep -oE "(^|[ (){,'])--?[a-z]+" |
    sed "s/^[ (){,']//" | grep -v '^-S$' | words)"
same "zsh: the encodings of --help" "$encodings" \
  "$(sed -n 's/.*:encoding:(\([^)]*\)).*/\1/p' "$zsh_script" | words)"
same "fish: the options of --help" "$options" \
  "$(grep -oE -- ' -[sl] [a-z]+' "$fish_script" | sed -E 's/ -s /-/; s/ -l /--/' | words)"
same "fish: the encodings of --help" "$encodings" \
  "$(sed -n "s/.*-l encoding .*-a '\([^']*\)'.*/\1/p" "$fish_script" | words)"

# bash: the words of a command line (an = is a word of its own, as bash
# splits them), the last one being completed; the answers one a line.
mkdir -p "$tmp/files/sub" && cd "$tmp/files" && touch list.txt "my list.txt" other
bash_complete() {
  bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=(kelpo-dive "$@"); COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
    _kelpo_dive kelpo-dive "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$bash_script" "$@" | sed '/^$/d' | tr '\n' '|'
}
lines() { tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' '|'; }
same "bash: kelpo-dive -<Tab>" "$(lines <<<"$options")" "$(bash_complete -)"
same "bash: kelpo-dive --enc<Tab>" "--encoding|" "$(bash_complete --enc)"
same "bash: kelpo-dive ヌボ --ph<Tab>, options after a phrase" "--phrases|" "$(bash_complete ヌボ --ph)"
same "bash: kelpo-dive --encoding <Tab>" "$(lines <<<"$encodings")" "$(bash_complete --encoding '')"
same "bash: kelpo-dive --encoding s<Tab>" "shift-jis|shift_jis|sjis|" "$(bash_complete --encoding s)"
same "bash: kelpo-dive --encoding CP<Tab>" "cp932|" "$(bash_complete --encoding CP)"
same "bash: kelpo-dive --encoding=<Tab>" "$(lines <<<"$encodings")" "$(bash_complete --encoding =)"
same "bash: kelpo-dive --encoding=u<Tab>" "utf-8|utf8|" "$(bash_complete --encoding = u)"
same "bash: kelpo-dive --phrases <Tab>" "-|list.txt|my list.txt|other|sub|" "$(bash_complete --phrases '')"
same "bash: kelpo-dive --phrases m<Tab>" "my list.txt|" "$(bash_complete --phrases m)"
# Names that are patterns are names: offered as they are, never globbed.
mkdir -p glob && touch 'glob/[ab]' glob/a 'glob/a*b' glob/ab
same "bash: kelpo-dive --phrases glob/[<Tab>" "glob/[ab]|" "$(bash_complete --phrases 'glob/[')"
same "bash: kelpo-dive --phrases glob/a*<Tab>" "glob/a*b|" "$(bash_complete --phrases 'glob/a*')"
same "bash: kelpo-dive --seed 5 --phrases=l<Tab>" "list.txt|" "$(bash_complete --seed 5 --phrases = l)"
same "bash: kelpo-dive --encoding=s<Tab> as one word" "--encoding=shift-jis|--encoding=shift_jis|--encoding=sjis|" \
  "$(bash_complete --encoding=s)"
same "bash: kelpo-dive --phrases=m<Tab> as one word" "--phrases=my list.txt|" "$(bash_complete --phrases=m)"
same "bash: kelpo-dive --width <Tab>, a number" "" "$(bash_complete --width '')"
same "bash: kelpo-dive ヌ<Tab>, a phrase" "" "$(bash_complete ヌ)"
same "bash: kelpo-dive -- --w<Tab>, a phrase after --" "" "$(bash_complete -- --w)"
# bash-completion finds it where make install puts it, by the command's name.
if [ -r /usr/share/bash-completion/bash_completion ]; then
  mkdir -p "$tmp/share/bash-completion/completions"
  cp "$bash_script" "$tmp/share/bash-completion/completions/kelpo-dive"
  loaded=$(XDG_DATA_DIRS=$tmp/share HOME=$tmp bash --norc --noprofile -c \
    'source /usr/share/bash-completion/bash_completion; __load_completion kelpo-dive && complete -p kelpo-dive' 2>&1)
  same "bash-completion loads it by the command's name" "complete -F _kelpo_dive kelpo-dive" "$loaded"
else
  fail "bash-completion is missing (apt-get install bash-completion)"
fi

# zsh: driven on a terminal of its own; fish: by complete -C.
if command -v zsh >/dev/null; then
  # A try whose completion did not end well is made again.
  zsh_complete() {
    local try out
    for try in 1 2 3; do
      out=$(timeout 60 zsh -f "$here/zsh_complete.zsh" "$folder" "$1") && break
    done
    tr -d '\r' <<<"$out" | sed '/^$/d; s/\\ / /g' | sort -u | tr '\n' '|'
  }
  same "zsh: kelpo-dive -<Tab>" "$(lines <<<"$options")" "$(zsh_complete 'kelpo-dive -')"
  same "zsh: kelpo-dive --encoding <Tab>" "$(lines <<<"$encodings")" "$(zsh_complete 'kelpo-dive --encoding ')"
  same "zsh: kelpo-dive --encoding=s<Tab>" "shift-jis|shift_jis|sjis|" "$(zsh_complete 'kelpo-dive --encoding=s')"
  same "zsh: kelpo-dive --seed 5 --ph<Tab>" "--phrases|" "$(zsh_complete 'kelpo-dive --seed 5 --ph')"
  same "zsh: kelpo-dive --phrases m<Tab>" "my list.txt|" "$(zsh_complete 'kelpo-dive --phrases m')"
  same "zsh: kelpo-dive --width <Tab>, a number" "" "$(zsh_complete 'kelpo-dive --width ')"
  same "zsh: kelpo-dive ヌ<Tab>, a phrase" "" "$(zsh_complete 'kelpo-dive ヌ')"
else
  fail "zsh is missing (apt-get install zsh)"
fi
if command -v fish >/dev/null; then
  fish_complete() {
    HOME=$tmp XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data fish --no-config -c \
      "source '$fish_script'; complete -C '$1'" | cut -f1 | sort | tr '\n' '|'
  }
  same "fish: kelpo-dive -<Tab>" "$(lines <<<"$options")" "$(fish_complete 'kelpo-dive -')"
  same "fish: kelpo-dive --encoding <Tab>" "$(lines <<<"$encodings")" "$(fish_complete 'kelpo-dive --encoding ')"
  same "fish: kelpo-dive --encoding=s<Tab>" "--encoding=shift-jis|--encoding=shift_jis|--encoding=sjis|" \
    "$(fish_complete 'kelpo-dive --encoding=s')"
  same "fish: kelpo-dive --phrases m<Tab>" "my list.txt|" "$(fish_complete 'kelpo-dive --phrases m')"
  same "fish: kelpo-dive ヌ<Tab>, a phrase" "" "$(fish_complete 'kelpo-dive ヌ')"
else
  fail "fish is missing (apt-get install fish)"
fi
[ $failures -eq 0 ]
