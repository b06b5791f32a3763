#!/usr/bin/env bash
# An undefined-behaviour report ends the program that made it with an error.
#   ubsan_report_fails.sh <ubsan_report program>
set -uo pipefail
out=$("$1" 2>&1); rc=$?
grep -q "runtime error:" <<<"$out" || { echo "no report was made:"; echo "$out"; exit 1; }
[ "$rc" -ne 0 ] || { echo "the report did not stop the program:"; echo "$out"; exit 1; }
echo "ok: the report ended the program with $rc"
