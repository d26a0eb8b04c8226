#!/usr/bin/env bash
# The installed tree stands on its own: `cmake --install` into a fresh prefix, then the
# installed viewer runs headless from another directory, finds its libraries and its
# heightmap, renders and exits 0; the menu entry and the icons are where desktops look.
# Usage: install_tree_test.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install failed"
  exit 1
fi

[ -x "$prefix/bin/viewer" ] || fail "no executable bin/viewer"
[ -s "$prefix/bin/Data/Terrain/Heightmap.tga" ] || fail "no bin/Data/Terrain/Heightmap.tga"
for lib in win32 d3d8 mfc Tessock Kalvor; do
  [ -f "$prefix/lib/lib$lib.so" ] || fail "no lib/lib$lib.so"
done

# Every library of ours resolves inside the prefix, none from the build tree.
ldd "$prefix/bin/viewer" >"$work/ldd.txt" 2>&1 || fail "ldd could not read the installed viewer"
grep -q "not found" "$work/ldd.txt" && fail "unresolved libraries: $(grep 'not found' "$work/ldd.txt" | tr -d '\t')"
grep -F "$build" "$work/ldd.txt" && fail "libraries load from the build tree"
for lib in win32 d3d8 mfc Tessock Kalvor; do
  grep -E "lib$lib\.so => $prefix/" "$work/ldd.txt" >/dev/null || fail "lib$lib.so does not load from the prefix"
done

# The menu entry names the installed program and the icon theme's name for it.
desktop=$prefix/share/applications/viewer.desktop
if [ -f "$desktop" ]; then
  grep -qx "Exec=$prefix/bin/viewer" "$desktop" || fail "Exec= does not name the installed viewer: $(grep ^Exec= "$desktop")"
  grep -qx "Path=$prefix/bin" "$desktop" || fail "Path= is not the installed bin directory"
  grep -qx "Icon=viewer" "$desktop" || fail "Icon= is not viewer"
  grep -qx "Type=Application" "$desktop" || fail "not an application entry"
  if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the entry"
  fi
else
  fail "no share/applications/viewer.desktop"
fi
# PNG width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
for size in 16 32; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/viewer.png
  if [ -f "$icon" ] && [ "$(head -c 4 "$icon" | od -An -tx1 | tr -d ' ')" = "89504e47" ]; then
    [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "icon $icon is $(png_size "$icon"), not ${size}x${size}"
  else
    fail "no PNG icon at $icon"
  fi
done

# Run from an unrelated directory: the heightmap is found next to the executable.
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"
cat >"$work/script" <<SCRIPT
frame 30 capture main $work/main.png
frame 31 close
SCRIPT
(cd "$elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY WIN32_HOST=headless D3D8_HAL=0 WIN32_HOST_CLOCK=fixed:16 \
  WIN32_HOST_SCRIPT="$work/script" timeout 120 "$prefix/bin/viewer" >"$work/out.txt" 2>"$work/err.txt")
code=$?
[ "$code" -eq 0 ] || { fail "the installed viewer exited $code"; tail -20 "$work/err.txt"; }
grep -qx "BoxExtent 0.800000" "$work/out.txt" || fail "no start-up output from the installed viewer"
grep -q "message box, error" "$work/err.txt" && { fail "the installed viewer reported an error"; cat "$work/err.txt"; }
if [ -s "$work/main.png" ]; then
  [ "$(png_size "$work/main.png")" = "808x646" ] || fail "the capture is $(png_size "$work/main.png"), not the 808x646 window"
  if command -v identify >/dev/null 2>&1; then
    # A rendered terrain, boxes and status text have many colours; a blank window has few.
    colours=$(identify -format %k "$work/main.png")
    [ "$colours" -ge 50 ] || fail "the capture has only $colours colours: nothing was rendered"
  fi
else
  fail "no capture from the installed viewer"
fi
[ "$(ls -A "$elsewhere")" = "" ] || fail "the viewer left files in the directory it ran from: $(ls -A "$elsewhere")"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: installed tree in $prefix is self-contained"
