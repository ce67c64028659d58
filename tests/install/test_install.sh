#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the layout, that a second install keeps the
# user's game index and game files, and that the launcher starts the program from its folder.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
program="$prefix/lib/knightquill"
[ -x "$program/knightquill" ] || fail "no executable in $program"
[ "$(ls "$program"/*.jpg | wc -l)" -eq 72 ] || fail "expected 24 piece pictures in three sizes"
for square in black blue black@2x blue@2x black@3x blue@3x; do
  [ -f "$program/$square.bmp" ] || fail "missing square picture $square.bmp"
done
[ "$(grep -c $'\r$' "$program/GIndex.dat")" -eq 60 ] || fail "the default game index should have 60 lines"
[ -x "$prefix/bin/knightquill" ] || fail "no launcher in bin"
grep -qx "Exec=$prefix/bin/knightquill" "$prefix/share/applications/knightquill.desktop" ||
  fail "the desktop entry should start $prefix/bin/knightquill"
desktop-file-validate "$prefix/share/applications/knightquill.desktop" || fail "desktop-file-validate refused the entry"
grep -q '^Icon=knightquill$' "$prefix/share/applications/knightquill.desktop" || fail "desktop entry icon"
[ -s "$prefix/share/icons/hicolor/128x128/apps/knightquill.png" ] || fail "no icon"

# A user's edits and games survive a second install.
printf '000My first game\r\n' > "$program/GIndex.dat"
printf ' 9 \r\n' > "$program/RF000.dat"
printf ' 9 \r\n' > "$program/LastMove.dat"
cmake --install "$build" --prefix "$prefix" >/dev/null
[ "$(cat "$program/GIndex.dat")" = $'000My first game\r' ] || fail "the install overwrote GIndex.dat"
[ "$(cat "$program/RF000.dat")" = $' 9 \r' ] || fail "the install touched a record file"
[ "$(cat "$program/LastMove.dat")" = $' 9 \r' ] || fail "the install touched the journal"

# The launcher, from anywhere, runs the program in its own folder.
cd /
QT_QPA_PLATFORM=offscreen "$prefix/bin/knightquill" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do
  [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program/knightquill" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the launcher did not start the program"
  sleep 0.05
done
[ "$(readlink "/proc/$pid/exe")" = "$program/knightquill" ] || fail "the launcher ran $(readlink "/proc/$pid/exe")"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program ended by itself"
echo "install layout, kept user files and launcher: all good"
