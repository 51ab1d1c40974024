#!/bin/sh
# Runs a Windows test program under Wine: ctest's emulator for the windows preset.
# tools/wine-env.sh has normally set up the prefix, the locale and the display; without it a
# prefix of its own is made, with the locale beside it.
set -eu
. "$(dirname "$0")/wine-settings.sh"
if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX="${TMPDIR:-/tmp}/pisarel-wine-$(id -u)"
    export WINEPREFIX
fi
if [ -z "${PISAREL_WINE_LOCPATH:-}" ]; then
    wine_locale_make "${WINEPREFIX%/}-locale"
fi
wine_settings
wine_locale_use
exec wine "$@"
