#!/usr/bin/env zsh
# zsh-complete.zsh DIR WORDS...: the matches zsh's completion offers for the
# command line WORDS (completed at its end) with the completion functions of
# DIR first on fpath, one a line. Runs an interactive zsh on a pseudo
# terminal, as a person would press Tab, and records every match offered.
emulate -L zsh
zmodload zsh/zpty || exit 1
dir=$1; shift
line="$*"
log=$(mktemp) || exit 1
trap 'rm -f $log; zpty -d completer 2>/dev/null' EXIT

zpty completer zsh -f -i
zpty -w completer "PS1=''; fpath=(${(q)dir} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w completer "zstyle ':completion:*' list-prompt ''; zstyle ':completion:*' menu no"
# Every match that a completion function adds is also written to the log.
zpty -w completer "compadd() { local -a hits; builtin compadd -O hits \"\$@\"; print -l -- \$hits >> ${(q)log}; builtin compadd \"\$@\"; }"
zpty -w -n completer "$line"$'\t'
for i in {1..100}; do
  [[ -s $log ]] && break
  sleep 0.1
done
sleep 0.3
sort -u $log
