#!/usr/bin/env bash
# Sourced by the test commands: a private Xvfb display. xvfb_start LOG [SCREEN] starts it on the
# first free display number and exports DISPLAY; xvfb_stop ends it.

xvfb_start() {
    local log=$1 screen=${2:-1024x768x24}
    # The first free display; another run starting at the same moment makes Xvfb fail on
    # it, and then the next number is tried.
    local display=90
    while :; do
        while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
            display=$((display + 1))
        done
        # -noreset: the server resets whenever its last client goes, and a client that
        # connects during the reset is refused; the tests start a window just as the last one
        # and its watchers have gone.
        Xvfb ":$display" -screen 0 "$screen" -nolisten tcp -noreset >"$log" 2>&1 &
        PISAREL_XVFB_PID=$!
        for _ in $(seq 100); do
            [ -e "/tmp/.X11-unix/X$display" ] && break
            kill -0 "$PISAREL_XVFB_PID" 2>/dev/null || break
            sleep 0.05
        done
        if kill -0 "$PISAREL_XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$display" ]; then
            break
        fi
        display=$((display + 1))
    done
    export DISPLAY=":$display"
}

xvfb_stop() {
    [ -n "${PISAREL_XVFB_PID:-}" ] && kill "$PISAREL_XVFB_PID" 2>/dev/null || true
    PISAREL_XVFB_PID=
}
