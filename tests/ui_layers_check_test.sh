#!/usr/bin/env bash
# check-ui-layers finds an arrow into the composition root: a feature that includes one of ui/app's
# headers (quoted or in angle brackets), a QML file that imports Kestova.App, a feature's CMake that
# links the app's target, and ui/app's own CMake handing an app target to a target from below
# through an interface; a tree without them passes.
#
#   ui_layers_check_test.sh <check-ui-layers>
set -euo pipefail
check=$1
tree=$(mktemp -d); trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/ui/app/include/kestova/app" "$tree/ui/features/f/src" "$tree/ui/features/f/qml"
printf 'qt_add_library(kv_app_routes STATIC src/app_routes.cpp)\ntarget_link_libraries(kv_app_routes PUBLIC kv_f)\n' \
  >"$tree/ui/app/CMakeLists.txt"
touch "$tree/ui/app/include/kestova/app/start_up.hpp"
printf '#include "kestova/state/container.hpp"\n' >"$tree/ui/features/f/src/f.cpp"
printf 'import QtQuick\n' >"$tree/ui/features/f/qml/F.qml"
printf 'qt_add_library(kv_f STATIC)\ntarget_link_libraries(kv_f PUBLIC kv_state)\n' >"$tree/ui/features/f/CMakeLists.txt"
"$check" "$tree" || { echo "a clean tree was refused"; exit 1; }
for case in 'features/f/src/f.cpp:#include "kestova/app/start_up.hpp"' \
            'features/f/src/f.cpp:#include <kestova/app/start_up.hpp>' 'features/f/qml/F.qml:import Kestova.App' \
            'features/f/CMakeLists.txt:target_link_libraries(kv_f PRIVATE kv_ui_app)' \
            'app/CMakeLists.txt:target_link_libraries(kv_f INTERFACE $<LINK_ONLY:kv_app_routes>)' \
            'app/CMakeLists.txt:target_link_libraries(kv_f\n  INTERFACE kv_app_frame)'; do
  file=${case%%:*}; line=${case#*:}
  cp "$tree/ui/$file" "$tree/keep"; printf '%b\n' "$line" >>"$tree/ui/$file"
  if "$check" "$tree" >/dev/null; then echo "not found: $line in $file"; exit 1; fi
  mv "$tree/keep" "$tree/ui/$file"
done
echo ok
