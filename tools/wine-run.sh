#!/usr/bin/env bash
# Runs a Windows test program under Wine: ctest's emulator for the windows preset.
# tools/wine-env.sh has normally set up the prefix and the display; without it a prefix of
# its own is made beside this build.
set -eu
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX="${TMPDIR:-/tmp}/pisarel-wine-$(id -u)"
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
lang="${PISAREL_WINE_LANG:-ru_RU.UTF-8}"
exe="$1"
shift
# The locale only for Wine: bash itself would warn that it is not generated.
# The compiled locale of tools/wine-env.sh, when there is one, for Russian file names.
exec env ${PISAREL_WINE_LOCPATH:+LOCPATH="$PISAREL_WINE_LOCPATH"} LANG="$lang" LC_ALL="$lang" \
    wine "$exe" "$@"
