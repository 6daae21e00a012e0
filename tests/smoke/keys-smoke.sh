#!/bin/bash
# The reader's keys in a real window on a virtual X server without a window manager: Ctrl+Minus
# and Ctrl+Plus step the window between 2× and 1×, Alt+Enter fills the screen and brings the
# window back at its scale, F11 does the same, F12 writes the picture as a 640 × 480 PNG into the
# pictures folder (here below a HOME of the test's own), saying so in one line; the wheel opens
# the text history and Escape closes it; at the choices Down, Down and Enter pick the second. The
# program must end with Escape and "ＯＫ" with status 0. The screenshots stay in WORKDIR.
# Usage: keys-smoke.sh PLAYER TOOL WORKDIR
set -euo pipefail
. "$(dirname "$0")/smoke-lib.sh"
title="キーの本"

write_novel() {
    cat >"$1" <<'EOF_NOVEL'
[header]
NovelTitle = "キーの本"
StartItemName = "はじまり"
TextSpeed = 10
DefaultTransitionName = "NONE"
BookmarkMode = 0
StartWindowed = 1

[item "はじまり"]
Link = "ひだり" -> "左"
Link = "みぎ" -> "右"
Text:
| キーで、窓の大きさが変わる。@
| 選ぶ。@

[item "左"]
LinkKind = ending
Text:
| ひだり@

[item "右"]
LinkKind = ending
Text:
| みぎ、みぎ、みぎ、みぎ、みぎ、みぎ、みぎ、みぎ。@
EOF_NOVEL
}

# The history's heading line above where a page's text begins.
history_shown() { above "$(region "$1" 560x12+26+8)" 0.02; }
# The choices' short rows, without the first page's long line.
choices_shown() { above "$(region "$1" 100x30+30+26)" 0.01 && ! above "$(region "$1" 250x40+340+20)" 0.002; }
right_chosen() { above "$(region "$1" 250x40+340+20)" 0.01; }
sized() { measure; [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]; }
await_size() {
    local _
    for _ in $(seq 50); do
        sized "$1" "$2" && return 0
        sleep 0.2
    done
    echo "the window is ${WIDTH}x${HEIGHT}, not $1x$2"
    return 1
}
key() { xdotool key --window "$wid" "$@"; }
# The brightest grey of a rectangle of the screen (not of the canvas).
brightest() { convert "$1" -crop "$2" +repage -colorspace Gray -format "%[fx:maxima]" info:; }
full_screen_page() {
    convert "$1" -crop 1600x1200+160+0 +repage "$work/.picture.png"
    reading "$work/.picture.png" &&
        ! above "$(brightest "$1" 150x1200+0+0)" 0.01 &&
        ! above "$(brightest "$1" 150x1200+1770+0)" 0.01
}

play() {
    export HOME="$work/home"
    unset XDG_CONFIG_HOME
    mkdir -p "$HOME"
    start "$1" run
    # The largest whole scale that fits the 1920 × 1200 screen.
    await_size 1280 960
    read_from_title title read

    key ctrl+minus
    await_size 640 480
    key ctrl+minus  # 1× is the smallest
    sleep 0.5
    sized 640 480 || { echo "below 1×: ${WIDTH}x${HEIGHT}"; return 1; }
    key ctrl+equal
    await_size 1280 960
    key ctrl+minus
    await_size 640 480

    key alt+Return
    await_size 1920 1200
    # The whole picture, 2.5 times, between black bars at the left and right.
    await full full_screen_page
    key alt+Return
    await_size 640 480  # at the scale the reader chose
    key F11
    await_size 1920 1200
    key F11
    await_size 640 480

    settle page
    key F12
    local shot="" _
    for _ in $(seq 50); do
        shot=$(find "$HOME/Pictures/TavriNovelRun" -name '*.png' 2>/dev/null | head -1)
        [ -n "$shot" ] && break
        sleep 0.2
    done
    [ -n "$shot" ] || { echo "F12 wrote no picture"; cat "$work/stderr-run"; return 1; }
    [ "$(identify -format '%wx%h' "$shot")" = "640x480" ] || { echo "the shot is not 640x480"; return 1; }
    grep -q "screenshot saved to $shot" "$work/stderr-run" || { echo "no line says where"; cat "$work/stderr-run"; return 1; }
    # The same picture as the window shows (but for the click mark's blinking).
    local off
    off=$(difference "$shot" "$work/page.png")
    above "$off" 1200 && { echo "the shot differs from the window in $off pixels"; return 1; }
    echo "run: $shot"

    xdotool click 4  # the wheel, away from the reader
    await history history_shown
    key Escape
    await back not history_shown
    click 320 460
    settle second
    click 320 460
    await choices choices_shown
    key Down Down Return
    await right right_chosen
    settle right
    quit right run
}

run_inside "$@"
player=$1 tool=$2 work=$3
prepare_novel
xvfb-run -a -s "-screen 0 1920x1200x24" "$0" --inside play "$player" "$work"
