#!/usr/bin/env bash
# answers_help.sh SCRIPTS-FOLDER: each script answers -h and --help with its usage, exits 0 and does nothing else. The
# tools that a script runs are stand-ins here, which leave a mark when they are called.
set -euo pipefail
scripts=$1
tools=$(mktemp -d)
trap 'rm -rf "$tools"' EXIT
for tool in apt-get dpkg-query sudo cmake ctest git clang-format clang-tidy xargs java; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 99\n' "$tool" "$tools" >"$tools/$tool"
  chmod +x "$tools/$tool"
done

failures=0
for script in bench demo format fuzz test tidy; do
  for flag in -h --help; do
    if ! output=$(PATH=$tools:$PATH "$scripts/$script" "$flag" 2>&1) || [[ $output != "usage: scripts/$script"* ]] ||
      [[ -e $tools/called ]]; then
      echo "scripts/$script $flag printed: $output"
      [[ ! -e $tools/called ]] || echo "and ran: $(cat "$tools/called")"
      rm -f "$tools/called"
      failures=$((failures + 1))
    fi
  done
done
exit $((failures > 0))
