#!/bin/bash
# Lists full-expressions with a co_await that also hold an aggregate-initialised temporary with a
# non-trivial destructor or a lambda closure temporary (g++ 12 destroys those twice), or a
# conditional whose result is a Task (g++ 12 frees the task's frame early). Name such temporaries
# before the co_await. See README.md beside this file.
#
# Usage: check.sh BUILD_DIR SOURCE_ROOT
# Reads BUILD_DIR/compile_commands.json and parses, with clang-query, every translation unit under
# SOURCE_ROOT (outside BUILD_DIR and third_party/) that holds a co_await. Prints "file:line:col:
# kinds" per site. Exit status: 0 clean, 1 sites listed, 2 a file could not be parsed (a file that
# is not parsed is not checked, so that fails too). COAWAIT_CHECK_JOBS sets the parallelism
# (default: the number of processors).
set -euo pipefail
build=$(realpath "$1")
root=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
jobs=${COAWAIT_CHECK_JOBS:-$(nproc)}
command -v clang-query >/dev/null || { echo "coawait-check: clang-query not found (Debian clang-tools-14)" >&2; exit 2; }
[[ -f "$build/compile_commands.json" ]] || { echo "coawait-check: no $build/compile_commands.json" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$build" "$root" >"$work/files" <<'PY'
import json, os, sys
build, root = sys.argv[1], sys.argv[2]
seen = set()
for e in json.load(open(os.path.join(build, "compile_commands.json"))):
    f = os.path.realpath(os.path.join(e.get("directory", ""), e["file"]))
    if f in seen or not f.startswith(root + "/") or f.startswith(build + "/") or "/third_party/" in f:
        continue
    seen.add(f)
    try:
        if "co_await" in open(f, encoding="utf-8", errors="replace").read():
            print(f)
    except OSError:
        pass
PY

matcher='match exprWithCleanups(isExpansionInFileMatching("'"$root"'/"), anyOf(hasDescendant(cxxBindTemporaryExpr(has(initListExpr()))), hasDescendant(cxxBindTemporaryExpr(has(lambdaExpr()))), hasDescendant(conditionalOperator())))'

# One file: its sites on stdout; a parse failure is named on stderr and ends with status 1.
one() {
    local file=$1 out
    out=$(mktemp -d "$work/f.XXXXXX")
    local status=0
    clang-query -p "$build" --extra-arg=-DASIO_HAS_CO_AWAIT=1 --extra-arg=-DASIO_HAS_STD_COROUTINE=1 \
        --extra-arg=-Wno-everything "$file" -c 'set output dump' -c "$matcher" >"$out/dump" 2>"$out/err" || status=$?
    if ((status != 0)) || grep -q ': error:' "$out/err"; then
        echo "coawait-check: $file could not be parsed:" >&2
        grep -m5 ': error:' "$out/err" >&2 || tail -n5 "$out/err" >&2
        return 1
    fi
    python3 "$here/scan.py" "$root/" <"$out/dump"
}
export -f one
export build root here matcher work

status=0
xargs -r -d '\n' -P"$jobs" -n1 bash -c 'one "$1"' _ <"$work/files" >"$work/sites" || status=$?
sort -u "$work/sites"
((status == 0)) || exit 2
[[ ! -s "$work/sites" ]] || exit 1
