#!/usr/bin/env bash
# The QML import check on small trees: it passes only when every imported module's package is in
# the setup script, and it names the import that is not.
#   qml_imports_check_test.sh <check script> <Qt's QML folder>
set -uo pipefail
check=$1
qml_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# tree <name> <packages of the setup script> <imports of the QML file…>
tree() {
    local t="$work/$1" packages=$2
    shift 2
    mkdir -p "$t/scripts" "$t/ui/own" "$t/build/stale"
    printf 'packages=(\n  # a comment names qml6-module-qtquick\n  %s\n)\n' "$packages" >"$t/scripts/setup"
    printf 'qt_add_qml_module(own\n  URI Kestova.Own\n)\n' >"$t/ui/own/CMakeLists.txt"
    { for i in "$@"; do printf 'import %s\n' "$i"; done; echo 'Item {}'; } >"$t/ui/own/View.qml"
    echo 'import Nowhere.Stale' >"$t/build/stale/Old.qml"  # build folders are not the project's QML
    echo "$t"
}

# expect <name> <exit code> <text the output must hold> <tree>
expect() {
    local out rc
    out=$("$check" "$4" "$qml_dir" 2>&1)
    rc=$?
    if [[ $rc -ne $2 ]] || ! grep -qF -- "$3" <<<"$out"; then
        echo "FAIL $1: exit $rc (wanted $2), output:"; echo "$out"; failed=1
    else
        echo "ok   $1"
    fi
}

expect "listed package, own and folder imports skipped" 0 "all 1 imported QML modules" \
    "$(tree ok 'cmake qml6-module-qtquick' 'QtQuick 2.15' 'Kestova.Own' '"internal"')"
expect "package missing from the setup script" 1 \
    "QML import QtQuick (ui/own/View.qml:1) comes from the package qml6-module-qtquick, which scripts/setup does not install" \
    "$(tree unlisted 'cmake' 'QtQuick')"
expect "module no package installed" 1 "QML import Nowhere.Effects (ui/own/View.qml:2): no installed module provides it" \
    "$(tree absent 'qml6-module-qtquick' 'QtQuick' 'Nowhere.Effects as E')"
exit $failed
