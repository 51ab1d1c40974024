#!/usr/bin/env bash
# Sourced by the test and run commands: a private Xvfb display and a private Wine prefix with
# the Russian locale, torn down by wine_env_stop.

wine_env_start() {
    PISAREL_ENV_DIR=$(mktemp -d "${TMPDIR:-/tmp}/pisarel-env.XXXXXX")
    export WINEPREFIX="$PISAREL_ENV_DIR/wineprefix"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
    local display=90
    while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
        display=$((display + 1))
    done
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$PISAREL_ENV_DIR/xvfb.log" 2>&1 &
    PISAREL_XVFB_PID=$!
    export DISPLAY=":$display"
    for _ in $(seq 50); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        sleep 0.1
    done
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
    wineserver -p
}

wine_env_stop() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
    [ -n "${PISAREL_XVFB_PID:-}" ] && kill "$PISAREL_XVFB_PID" 2>/dev/null || true
    [ -n "${PISAREL_ENV_DIR:-}" ] && rm -rf "$PISAREL_ENV_DIR"
    PISAREL_XVFB_PID=
}
