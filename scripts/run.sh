#!/usr/bin/env bash
# Installs what is missing, builds, and starts Keminta. Without a display it runs the
# program for about ten seconds inside a virtual X server instead and saves
# screenshots of what a user would see.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh
# Only the program and keminta-words, in a folder of their own: no tests, no fuzzers.
build="$root/build-run"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEMINTA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target keminta keminta-words

bindir="$build/src"
# A first start gets a small sample list so that cards show at once.
if [ ! -e "$bindir/kwords.rtf" ]; then
  "$bindir/tools/keminta-words" convert "$root/examples/words-en-ru.txt" "$bindir/kwords.rtf"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$bindir/keminta"
fi

shots="$build/screenshots"
mkdir -p "$shots"
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
trayer --edge top --align right --widthtype pixel --width 120 --height 24 \
  --SetDockType true --transparent false >/dev/null 2>&1 &
pids+=($!)
sleep 1

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
"$bindir/keminta" &
app=$!
pids+=($app)
# The first tick comes one second after the windows appear; each half then stays for
# the stored display time (one second on a first start).
timeout 10 xdotool search --sync --name '^Keminta$' >/dev/null 2>&1 || true
t0=$(date +%s.%N)
shot_at() {
  local wait
  wait=$(awk -v t0="$t0" -v at="$1" -v now="$(date +%s.%N)" 'BEGIN { w = t0 + at - now; print (w > 0 ? w : 0) }')
  sleep "$wait"
  import -window root "$shots/$2"
}
shot_at 0.2 1-settings-window.png
shot_at 1.4 2-card-first-half.png
shot_at 2.4 3-card-second-half.png
sleep 7
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
echo "No display here: Keminta ran for ten seconds in a virtual X server."
echo "Screenshots of what a user would see are in $shots:"
ls -1 "$shots"
