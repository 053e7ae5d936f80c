# bash completion for kelpo-dive                           -*- shell-script -*-
# The options and the encoding names are those of kelpo-dive --help; a test
# holds the lists below to it.

_kelpo_dive() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev= before= i
  local options='--width --height --breakage --seed --count --encoding --phrases -h --help --version'
  local encodings='utf-8 utf8 cp932 sjis shift_jis shift-jis windows-31j ms932'
  COMPREPLY=()
  # After --, every word is a phrase.
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && return 0
  done
  # --option=value: bash splits it at the = (COMP_WORDBREAKS).
  if [[ $cur == = && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    cur=
  elif [[ $COMP_CWORD -ge 3 && ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    # One word where COMP_WORDBREAKS lacks the =: the answers keep its start.
    prev=${cur%%=*} before=${cur%%=*}= cur=${cur#*=}
  elif [[ $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 1]}
  fi
  case $prev in
    --encoding)
      # Names are read in any case: CP completes to cp932.
      COMPREPLY=($(compgen -P "$before" -W "$encodings" -- "${cur,,}"))
      return 0
      ;;
    --phrases)
      compopt -o filenames 2>/dev/null
      # One answer a line, taken as it is: never split again or globbed
      # (a file named [ab] is not the file a).
      mapfile -t COMPREPLY < <(compgen -P "$before" -f -- "$cur")
      [[ -z $cur || $cur == - ]] && COMPREPLY+=("$before-")
      return 0
      ;;
    --width | --height | --breakage | --seed | --count)
      return 0  # a number
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  fi
  return 0
}
complete -F _kelpo_dive kelpo-dive
