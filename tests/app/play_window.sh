#!/usr/bin/env bash
# Plays a song in the game's window with the X pointer, as a person would: waits for the song,
# presses and drags far right (the hero misses the first tile), declines the second chance once
# its cancel button shows, waits for the finish screen, clicks its restart button, goes back to
# the menu with Esc before the run starts, then quits with Esc there. Screenshots (F12) land in
# the data folder at the start, mid-run and at the result. Run it inside an X server (xvfb-run);
# needs xdotool.
#
#   play_window.sh GAME DATA_DIR LOG
#
# Exit 0 when every step was seen in the game's log and the game ended by itself with status 0;
# otherwise the failed step on stderr and a non-zero status. Every wait has an upper bound; only
# the game started here is ended, by its pid.
set -u
game=$1 data=$2 log=$3

"$game" --data-dir "$data" --seed 1 --song first_light >"$log.out" 2>"$log" &
pid=$!

fail() {
    echo "play_window: $1" >&2
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 1
}
# Lines of the log containing $1.
count() { grep -cF -- "$1" "$log"; }
# Waits until the log holds at least $2 lines containing $1, for at most $3 seconds.
wait_for() {
    local end=$((SECONDS + $3))
    until [ "$(count "$1")" -ge "$2" ]; do
        kill -0 "$pid" 2>/dev/null || return 1
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.2
    done
}

wid=$(timeout 120 xdotool search --sync --name '^Glow Dash$' | head -n 1)
[ -n "$wid" ] || fail "no game window"
wait_for "NotesData.Count" 1 120 || fail "the song did not load"
sleep 0.5
xdotool key --window "$wid" F12
# Press and drag far right: the hero misses the first tile. A press the window did not get is
# made again (a later press only steers on from where the hero is).
for attempt in 1 2 3; do
    xdotool mousemove --window "$wid" 420 500 mousedown 1
    for x in 520 640 760 880 1000 1120 1240 1270; do
        xdotool mousemove --window "$wid" "$x" 500
        sleep 0.05
    done
    [ "$attempt" -eq 1 ] && xdotool key --window "$wid" F12
    wait_for "Death: " 1 40 && break
    xdotool mouseup 1
done
wait_for "Death: " 1 1 || fail "the run did not start or the hero did not fall"
xdotool mouseup 1
# The second chance: its cancel button (centre, 225 below the middle) shows after 15 s.
for _ in $(seq 1 60); do
    xdotool mousemove --window "$wid" 640 585 click 1
    wait_for "Second Chance Cancel" 1 1 && break
done
wait_for "Second Chance Cancel" 1 1 || fail "the second chance was not declined"
wait_for "Finish screen: score" 1 30 || fail "no finish screen"
sleep 0.7
xdotool key --window "$wid" F12
# Restart: left on the finish panel's bottom row.
for _ in $(seq 1 30); do
    xdotool mousemove --window "$wid" 250 560 click 1
    wait_for "Current SongId: first_light" 2 2 && break
done
wait_for "Current SongId: first_light" 2 1 || fail "the finish screen did not take the restart"
wait_for "NotesData.Count" 2 120 || fail "the song did not load again"
end=$((SECONDS + 60))
while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -ge "$end" ] && fail "Esc did not quit"
    [ "$(count "Quit by the player")" -eq 0 ] && xdotool key --window "$wid" Escape
    sleep 1
done
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "play_window: the game exited with $status" >&2; exit 1; }
exit 0
