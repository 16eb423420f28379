#!/usr/bin/env bash
# manual_page.sh PAGE ORVANE_CLI: the manual page, as man shows it, lists every
# subcommand of orvane-cli --help with its arguments.
set -euo pipefail
page=$1 cli=$2
shown=$(MANWIDTH=250 man -l "$page" 2>/dev/null)
status=0
while IFS= read -r line; do
  # "  NAME USAGE" lines of --help; man indents them further.
  if ! grep -qF -- "${line#  }" <<<"$shown"; then
    echo "FAIL: the manual page lacks '${line#  }'"
    status=1
  fi
done < <("$cli" --help | grep -E '^  [a-z][a-z0-9-]*( |$)')
grep -q "orvane-cli $("$cli" --version | cut -d' ' -f2)" <<<"$shown" || { echo "FAIL: the manual page does not give the version"; status=1; }
exit $status
