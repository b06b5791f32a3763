#!/usr/bin/env bash
# check-ui-layers finds an arrow into the composition root: a feature that includes one of ui/app's
# headers (quoted or in angle brackets), a QML file that imports Kestova.App, a feature's CMake that
# links the app's target, and ui/app's own CMake handing an app target to a target from below
# through an interface; and a circle of targets (two features linking each other, or three around);
# a tree without them, where one feature links another one way, passes.
#
#   ui_layers_check_test.sh <check-ui-layers>
set -euo pipefail
check=$1
tree=$(mktemp -d); trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/ui/app/include/kestova/app" "$tree/ui/features/f/src" "$tree/ui/features/f/qml" \
  "$tree/ui/features/g" "$tree/ui/features/h"
printf 'qt_add_library(kv_app_routes STATIC src/app_routes.cpp)\ntarget_link_libraries(kv_app_routes PUBLIC kv_f)\n' \
  >"$tree/ui/app/CMakeLists.txt"
touch "$tree/ui/app/include/kestova/app/start_up.hpp"
printf '#include "kestova/state/container.hpp"\n' >"$tree/ui/features/f/src/f.cpp"
printf 'import QtQuick\n' >"$tree/ui/features/f/qml/F.qml"
printf 'qt_add_library(kv_f STATIC)\ntarget_link_libraries(kv_f PUBLIC kv_state)\n' >"$tree/ui/features/f/CMakeLists.txt"
printf 'add_library(kv_g_core STATIC g.cpp)\nqt_add_library(kv_g STATIC)\ntarget_link_libraries(kv_g PUBLIC kv_g_core kv_f)\n' \
  >"$tree/ui/features/g/CMakeLists.txt"
printf 'qt_add_library(kv_h STATIC)\ntarget_link_libraries(kv_h PRIVATE kv_g)\n' >"$tree/ui/features/h/CMakeLists.txt"
"$check" "$tree" || { echo "a clean tree was refused"; exit 1; }
for case in 'features/f/src/f.cpp:#include "kestova/app/start_up.hpp"' \
            'features/f/src/f.cpp:#include <kestova/app/start_up.hpp>' 'features/f/qml/F.qml:import Kestova.App' \
            'features/f/CMakeLists.txt:target_link_libraries(kv_f PRIVATE kv_ui_app)' \
            'app/CMakeLists.txt:target_link_libraries(kv_f INTERFACE $<LINK_ONLY:kv_app_routes>)' \
            'app/CMakeLists.txt:target_link_libraries(kv_f\n  INTERFACE kv_app_frame)' \
            'features/f/CMakeLists.txt:target_link_libraries(kv_f PRIVATE kv_g)' \
            'features/g/CMakeLists.txt:target_link_libraries(kv_g_core PUBLIC kv_state\n  $<LINK_ONLY:kv_h>)' \
            'features/f/CMakeLists.txt:target_link_libraries(kv_f INTERFACE kv_h)'; do
  file=${case%%:*}; line=${case#*:}
  cp "$tree/ui/$file" "$tree/keep"; printf '%b\n' "$line" >>"$tree/ui/$file"
  if "$check" "$tree" >/dev/null; then echo "not found: $line in $file"; exit 1; fi
  mv "$tree/keep" "$tree/ui/$file"
done
# A circle is named with the links that close it.
printf 'target_link_libraries(kv_f PRIVATE kv_h)\n' >>"$tree/ui/features/f/CMakeLists.txt"
said=$("$check" "$tree" || true)
for want in 'kv_f -> kv_h -> kv_g -> kv_f' 'ui/features/f/CMakeLists.txt:3: kv_f links kv_h' \
            'ui/features/h/CMakeLists.txt:2: kv_h links kv_g' 'ui/features/g/CMakeLists.txt:3: kv_g links kv_f'; do
  grep -qF "$want" <<<"$said" || { echo "the circle's report lacks: $want"; echo "$said"; exit 1; }
done
echo ok
