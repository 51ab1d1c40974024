#!/usr/bin/env bash
# Sourced by the test and run commands: a private Xvfb display and a private Wine prefix with
# the Russian locale, torn down by wine_env_stop.

wine_env_start() {
    PISAREL_ENV_DIR=$(mktemp -d "${TMPDIR:-/tmp}/pisarel-env.XXXXXX")
    export WINEPREFIX="$PISAREL_ENV_DIR/wineprefix"
    export WINEDEBUG=-all
    # No Mono or Gecko installers, and no menu entries or file associations copied from the
    # prefix into this machine's desktop (winemenubuilder).
    export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
    # The Russian locale gives Wine code pages 1251 and 866. It is set per Wine process
    # (tools/wine-run.sh, wine_run) rather than here, where bash would complain that the
    # locale is not generated.
    export PISAREL_WINE_LANG=ru_RU.UTF-8
    # Wine takes the code pages from the locale's name, but Russian file names need the locale
    # itself (UTF-8 on the Linux side): compiled here, for Wine alone (LOCPATH), so the
    # machine's own locales stay as they are.
    export PISAREL_WINE_LOCPATH="$PISAREL_ENV_DIR/locale"
    mkdir -p "$PISAREL_WINE_LOCPATH"
    LC_ALL=C localedef -i ru_RU -f UTF-8 "$PISAREL_WINE_LOCPATH/$PISAREL_WINE_LANG" \
        >/dev/null 2>&1 || true
    # The first free display; another run starting at the same moment makes Xvfb fail on
    # it, and then the next number is tried.
    local display=90
    while :; do
        while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
            display=$((display + 1))
        done
        Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$PISAREL_ENV_DIR/xvfb.log" 2>&1 &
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

# Runs a command with the Wine locale.
wine_run() {
    if [ -n "${PISAREL_WINE_LOCPATH:-}" ]; then
        LOCPATH="$PISAREL_WINE_LOCPATH" LANG="$PISAREL_WINE_LANG" LC_ALL="$PISAREL_WINE_LANG" "$@"
    else
        LANG="$PISAREL_WINE_LANG" LC_ALL="$PISAREL_WINE_LANG" "$@"
    fi
}

wine_env_stop() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
    [ -n "${PISAREL_XVFB_PID:-}" ] && kill "$PISAREL_XVFB_PID" 2>/dev/null || true
    [ -n "${PISAREL_ENV_DIR:-}" ] && rm -rf "$PISAREL_ENV_DIR"
    PISAREL_XVFB_PID=
    PISAREL_WINE_LOCPATH=
}
