#!/usr/bin/env bash
# Runs a Windows test program under Wine: ctest's emulator for the windows preset.
# tools/wine-env.sh has normally set up the prefix, the locale and the display; without it a
# prefix of its own is made, with the locale beside it.
set -eu
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="${TMPDIR:-/tmp}/pisarel-wine-$(id -u)"
fi
if [ -z "${PISAREL_WINE_LOCPATH:-}" ]; then
    source "$(dirname "$0")/wine-env.sh"
    wine_locale_make "${WINEPREFIX%/}-locale"
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
lang="${PISAREL_WINE_LANG:-ru_RU.UTF-8}"
exe="$1"
shift
# The locale only for Wine.
exec env LOCPATH="$PISAREL_WINE_LOCPATH" LANG="$lang" LC_ALL="$lang" wine "$exe" "$@"
