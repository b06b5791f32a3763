# Sourced after window_session.sh by the start-up benches. first_frame NAME APP: runs APP once
# in a fresh process on the data folder $data, prints the milliseconds from its process start to
# its first frame (KESTOVA_STARTUP_TIMING=1), and closes it once its probe is ready.
first_frame() {
  local name=$1 app=$2 ms
  start_app "$name" APPDATA="$data" KESTOVA_STARTUP_TIMING=1 "$app"
  until grep -q "first frame after" "$work/err$name"; do sleep 0.05; done
  ms=$(sed -n 's/.*first frame after \([0-9]*\) ms.*/\1/p' "$work/err$name" | head -1)
  until grep -q "probe: ready" "$work/out$name"; do sleep 0.05; done
  echo "close-window" >&3
  wait "$pid" || true
  exec 3>&-
  echo "$ms"
}
