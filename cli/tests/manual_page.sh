#!/usr/bin/env bash
# manual_page.sh PAGE ORVANE_CLI: the manual page, as man shows it, lists every
# subcommand of orvane-cli --help with its arguments.
set -euo pipefail
page=$1 cli=$2
# man wraps a long usage line (hyphenation off): compare with every run of white
# space as one space.
shown=$(MANWIDTH=250 MANROFFOPT=-rHY=0 man -l "$page" 2>/dev/null | tr -s ' \n' '  ')
status=0
while IFS= read -r line; do
  # "  NAME USAGE" lines of --help; man indents them further.
  usage=$(tr -s ' ' <<<"${line#  }")
  if ! grep -qF -- "$usage" <<<"$shown"; then
    echo "FAIL: the manual page lacks '$usage'"
    status=1
  fi
done < <("$cli" --help | grep -E '^  [a-z][a-z0-9-]*( |$)')
grep -q "orvane-cli $("$cli" --version | cut -d' ' -f2)" <<<"$shown" || { echo "FAIL: the manual page does not give the version"; status=1; }
exit $status
