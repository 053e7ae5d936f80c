# Prints the matches zsh's completion offers for a command line, one a line,
# as an interactive zsh on a terminal of its own offers them after a Tab;
# status 1 when the completion did not end or could not load a function of
# its own (under load a zsh now and then finds no _files).
# compinit -D: no dump file, so it writes nothing anywhere.
# Usage: zsh -f zsh_complete.zsh FOLDER_OF_THE_FUNCTION LINE
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'compadd () { builtin compadd -O m "$@"; print -rl -- "<M>${^m[@]}"; builtin compadd "$@" }'
zpty -w z 'autoload +X _main_complete; functions[_kelpo_main]=$functions[_main_complete]'
zpty -w z '_main_complete () { _kelpo_main "$@"; local s=$?; print -r "<EN""D>"; return $s }'
# The line goes in once zle reads the terminal: its prompt is out.
zpty -w z "zstyle ':completion:*' list-prompt ''; PROMPT='<PR''OMPT>'; print '<RE''ADY>'"
zpty -r z line '*<READY>*'
zpty -r z line '*<PROMPT>*'
# Nothing typed ahead while it completes: completion gives way to typeahead.
zpty -w -n z "$2"$'\t'
ended=1
while zpty -r z line; do
  [[ $line == *'<M>'* ]] && print -r -- "${${line#*<M>}%%[$'\r'$'\n']#}"
  [[ $line == *'command not found'* ]] && broken=1
  [[ $line == *'<END>'* ]] && { ended=${broken:-0}; break; }
done
zpty -d z
exit $ended
