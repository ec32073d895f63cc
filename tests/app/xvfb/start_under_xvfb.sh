#!/usr/bin/env bash
# start_under_xvfb.sh <nightwarden> <window-shot> <shot-check> <run folder> <output folder>
# Starts the program in a scratch start folder holding the default skin on a
# 1280x1024 virtual screen, takes a screenshot once its window shows, closes
# the window and checks the screenshot and the exit status.
set -euo pipefail
program=$1 shot=$2 check=$3 run=$4 out=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$run/skin" "$work/skin"
cp "$run/skinOptions.txt" "$work/"
[ -d "$run/com" ] && ln -s "$run/com" "$work/com"
cd "$work"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  NIGHTWARDEN_QUIT_AFTER_MS=60000 "$1" -nologo &
  pid=$!
  "$2" "Nightwarden 4.0.5" "$3/xvfb_start.png" 60000
  shot=$?
  wait $pid
  status=$?
  echo "window-shot: $shot, program exit status: $status"
  [ $shot -eq 0 ] && [ $status -eq 0 ]
' _ "$program" "$shot" "$out"
"$check" "$out/xvfb_start.png"
