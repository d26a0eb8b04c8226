#!/usr/bin/env bash
# The viewer in real windows: a private Xvfb, the SDL host, keys from xdotool, and
# screenshots of the X display: the windows side by side, driving, full screen and back with
# the camera dialog in front, Esc. Usage: real_window_test.sh VIEWER
set -u
viewer=$1
for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
display=""
for n in $(seq 140 199); do
  if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "FAIL: no free display"; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
viewer_pid=""
cleanup() {
  [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display

poll() {  # poll SECONDS COMMAND...: true once COMMAND succeeds
  local until=$(( $(date +%s) + $1 )); shift
  while [ "$(date +%s)" -lt "$until" ]; do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
  return 1
}
poll 30 xdpyinfo || { echo "FAIL: Xvfb did not start"; exit 1; }

WIN32_HOST=sdl D3D8_HAL=1 "$viewer" >"$work/out.txt" 2>"$work/err.txt" &
viewer_pid=$!
find_window() { xdotool search --name "^$1\$" | head -n 1; }
has_window() { [ -n "$(find_window "$1")" ]; }
poll 120 has_window 'DX Shell Common porpose App' || { echo "FAIL: no main window"; cat "$work/err.txt"; exit 1; }
poll 60 has_window Camera || { echo "FAIL: no Camera window"; cat "$work/err.txt"; exit 1; }
main=$(find_window 'DX Shell Common porpose App')
camera=$(find_window Camera)

geometry() { xdotool getwindowgeometry --shell "$1"; }
eval "$(geometry "$main" | sed 's/^/MAIN_/')"
eval "$(geometry "$camera" | sed 's/^/CAM_/')"
echo "main window ${MAIN_WIDTH}x${MAIN_HEIGHT} at ${MAIN_X},${MAIN_Y}; camera at ${CAM_X},${CAM_Y}"
status=0
# The camera dialog stands to the right of the main window, its top at the main window's top or above.
if [ "$CAM_X" -lt $(( MAIN_X + MAIN_WIDTH )) ] || [ "$CAM_Y" -gt "$MAIN_Y" ]; then
  echo "FAIL: the Camera dialog is not beside the main window"; status=1
fi

pixel() {  # pixel FILE X Y: the colour as rrggbb
  convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6 | tr 'A-F' 'a-f'
}
shot() { import -window root "$1"; }
# Wait for the scene: the sky colour near the top right of the client area.
sky_x=$(( MAIN_X + MAIN_WIDTH - 40 )); sky_y=$(( MAIN_Y + 60 ))
seen_sky() { shot "$work/start.png" && [ "$(pixel "$work/start.png" $sky_x $sky_y)" = 004080 ]; }
poll 120 seen_sky || { echo "FAIL: no sky colour 004080 at $sky_x,$sky_y (saw $(pixel "$work/start.png" $sky_x $sky_y))"; status=1; }

# Let the world settle, then hold Up: the follow camera rides along and the picture changes.
sleep 4
xdotool windowfocus --sync "$main"
shot "$work/before.png"
xdotool keydown Up; sleep 4; xdotool keyup Up
shot "$work/after.png"
crop="${MAIN_WIDTH}x$(( MAIN_HEIGHT - 80 ))+${MAIN_X}+$(( MAIN_Y + 80 ))"
changed=$(compare -metric AE -crop "$crop" "$work/before.png" "$work/after.png" null: 2>&1 | cut -d' ' -f1)
echo "pixels changed while driving: $changed"
if [ "${changed%.*}" -lt 1000 ] 2>/dev/null; then echo "FAIL: the scene did not move while Up was held"; status=1; fi

# The camera dialog over the main window, then Alt+Enter to full screen and back: the scene
# fills the screen, and afterwards the dialog is in front of its owner again.
over_x=$(( MAIN_X + 100 )); over_y=$(( MAIN_Y + 100 ))
xdotool windowmove "$camera" "$over_x" "$over_y"
dialog_face() { shot "$work/over.png" && [ "$(pixel "$work/over.png" $(( over_x + 4 )) $(( over_y + 4 )))" = c0c0c0 ]; }
poll 30 dialog_face || { echo "FAIL: the moved camera dialog does not show"; status=1; }
xdotool windowfocus --sync "$main"
xdotool key alt+Return
full_screen() { shot "$work/full.png" && [ "$(pixel "$work/full.png" 1900 1060)" != 000000 ]; }
poll 60 full_screen || { echo "FAIL: Alt+Enter did not fill the screen"; status=1; }
sleep 1
xdotool key alt+Return
windowed() { shot "$work/back.png" && [ "$(pixel "$work/back.png" 1900 1060)" = 000000 ]; }
poll 60 windowed || { echo "FAIL: Alt+Enter did not bring the window back"; status=1; }
sleep 1
shot "$work/back.png"
seen=$(pixel "$work/back.png" $(( over_x + 4 )) $(( over_y + 4 )))
[ "$seen" = c0c0c0 ] || { echo "FAIL: after full screen the main window covers the camera dialog (saw $seen)"; status=1; }
[ -n "${PV_KEEP_SHOTS:-}" ] && cp "$work"/*.png "$PV_KEEP_SHOTS"/

xdotool windowfocus --sync "$main"
xdotool key Escape
if poll 60 sh -c "! kill -0 $viewer_pid"; then
  wait "$viewer_pid"; code=$?; viewer_pid=""
  [ "$code" -eq 0 ] || { echo "FAIL: exit code $code"; status=1; }
else
  echo "FAIL: Esc did not close the viewer"; status=1
fi
[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
