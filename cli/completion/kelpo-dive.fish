# fish completion for kelpo-dive. The options and the encoding names are those
# of kelpo-dive --help; a test holds the lists below to it.

complete -c kelpo-dive -f
complete -c kelpo-dive -l width -x -d 'canvas width, 30-100'
complete -c kelpo-dive -l height -x -d 'canvas height, 10-30'
complete -c kelpo-dive -l breakage -x -d 'chance of a wobble per character, 0-9'
complete -c kelpo-dive -l seed -x -d 'fixes the time part of the seed'
complete -c kelpo-dive -l count -x -d 'makes N runs in a row'
complete -c kelpo-dive -l encoding -x -a 'utf-8 utf8 cp932 sjis shift_jis shift-jis windows-31j ms932' -d 'encoding of the phrases file and the dive text'
complete -c kelpo-dive -l phrases -r -F -d 'one phrase a line; - reads standard input'
complete -c kelpo-dive -s h -l help -d 'prints a summary of the options and exits'
complete -c kelpo-dive -l version -d 'prints the version and exits'
