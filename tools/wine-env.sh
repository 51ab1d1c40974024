#!/usr/bin/env bash
# Sourced by the test and run commands: a private Xvfb display and a private Wine prefix with
# the Russian locale and the settings of tools/wine-settings.sh, torn down by wine_env_stop.

source "$(dirname "${BASH_SOURCE[0]}")/wine-settings.sh"
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-env.sh"

wine_env_start() {
    PISAREL_ENV_DIR=$(mktemp -d "${TMPDIR:-/tmp}/pisarel-env.XXXXXX")
    export WINEPREFIX="$PISAREL_ENV_DIR/wineprefix"
    wine_settings
    # The locale is set per Wine process (tools/wine-run.sh, wine_run) rather than here, so
    # nothing else runs with a locale path that holds only this one locale.
    wine_locale_make "$PISAREL_ENV_DIR/locale"
    xvfb_start "$PISAREL_ENV_DIR/xvfb.log" 1024x768x24
    # One persistent wineserver for the whole run: each Wine start then costs far less.
    mkdir -p "$WINEPREFIX"
    wineserver -p
    wine_run wineboot -i >/dev/null 2>&1
    wine_run wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
    # No window manager runs on the private display. Wine waits up to two seconds for one to
    # answer each time a managed window is hidden or destroyed; unmanaged windows go at once.
    wine_run wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
        >/dev/null 2>&1
}

# Starts a program that keeps Wine's desktop open until wine_env_stop (without it, each windowed
# program started within seconds of the last one's end waits about ten seconds for the desktop).
wine_env_keep_desktop() {
    wine_run wine "$1" >/dev/null 2>&1 &
    PISAREL_KEEPER_PID=$!
}

wine_env_stop() {
    [ -n "${PISAREL_KEEPER_PID:-}" ] && kill "$PISAREL_KEEPER_PID" 2>/dev/null || true
    PISAREL_KEEPER_PID=
    [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
    xvfb_stop
    [ -n "${PISAREL_ENV_DIR:-}" ] && rm -rf "$PISAREL_ENV_DIR"
}
