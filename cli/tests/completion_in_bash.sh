#!/usr/bin/env bash
# completion_in_bash.sh SCRIPT ORVANE_CLI: the generated completion, sourced in
# bash, completes what orvane-cli accepts.
set -euo pipefail
script=$1 cli=$2
# shellcheck source=/dev/null
source "$script"
status=0

# completes "WORDS…" (the last word being completed): prints COMPREPLY, sorted.
completes() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _orvane_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() { # LINE EXPECTED
  local got
  got=$(completes "$1")
  if [[ $got != "$2" ]]; then
    echo "FAIL: '$1' completes to '$got', expected '$2'"
    status=1
  fi
}

# Every subcommand --help lists (its lines "  NAME USAGE"), and the global options.
commands=$("$cli" --help | sed -n 's/^  \([a-z][a-z0-9-]*\)\( .*\)\{0,1\}$/\1/p' | sort | tr '\n' ' ')
[[ -n $commands ]] || { echo "FAIL: no subcommand found in orvane-cli --help"; exit 1; }
expect "orvane-cli " "--help --version ${commands% }"

expect "orvane-cli pd" "pdf"
expect "orvane-cli pdf " "--help compress fields fill images info merge metadata number pages redact-pages rotate split text watermark"
expect "orvane-cli pdf merge -" "-o"
expect "orvane-cli pdf info -" ""
expect "orvane-cli office xlsx-to-csv in.xlsx --s" "--sep --sheet"
expect "orvane-cli number -" "--fixed --help --round"
expect "orvane-cli number --fixed 2 --r" "--round"
expect "orvane-cli vat " "--help add remove"
# Other words are file names (left to bash: nothing proposed here).
expect "orvane-cli vat add 1" ""
expect "orvane-cli frobnicate " ""

complete -p orvane-cli | grep -q -- '-F _orvane_cli' || { echo "FAIL: orvane-cli has no completion registered"; status=1; }
exit $status
