#!/usr/bin/env bash
# check-ui-layers finds an arrow into the composition root: a feature that includes one of ui/app's
# headers, a QML file that imports Kestova.App, and a feature's CMake that links the app's target;
# a tree without them passes.
#
#   ui_layers_check_test.sh <check-ui-layers>
set -euo pipefail
check=$1
tree=$(mktemp -d); trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/ui/app/include/kestova/app" "$tree/ui/features/f/src" "$tree/ui/features/f/qml"
touch "$tree/ui/app/include/kestova/app/start_up.hpp"
printf '#include "kestova/state/container.hpp"\n' >"$tree/ui/features/f/src/f.cpp"
printf 'import QtQuick\n' >"$tree/ui/features/f/qml/F.qml"
printf 'target_link_libraries(kv_f PUBLIC kv_state)\n' >"$tree/ui/features/f/CMakeLists.txt"
"$check" "$tree" || { echo "a clean tree was refused"; exit 1; }
for case in 'src/f.cpp:#include "kestova/app/start_up.hpp"' 'qml/F.qml:import Kestova.App' \
            'CMakeLists.txt:target_link_libraries(kv_f PRIVATE kv_ui_app)'; do
  file=${case%%:*}; line=${case#*:}
  cp "$tree/ui/features/f/$file" "$tree/keep"; printf '%s\n' "$line" >>"$tree/ui/features/f/$file"
  if "$check" "$tree" >/dev/null; then echo "not found: $line in $file"; exit 1; fi
  mv "$tree/keep" "$tree/ui/features/f/$file"
done
echo ok
