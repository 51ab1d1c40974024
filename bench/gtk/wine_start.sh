#!/bin/sh
# wine_start.sh DATA EXE DOCUMENT: the Windows program started as the Debian package's Wine
# launcher started it, for the native viewer's benchmark to measure against: the Russian locale
# compiled and a Wine prefix made in DATA on the first start, then the program under Wine.
set -eu
. "$(dirname "$0")/../../tools/wine-settings.sh"
data=$1
wine_settings
export WINEPREFIX="$data/wine" WINEARCH=win32
wine_locale_make "$data/locale" 2>>"$data/setup.log"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    env -u DISPLAY wineboot -i >>"$data/setup.log" 2>&1
    wineserver -w
fi
wine_locale_use
exec wine "$2" "$(winepath -w "$3" 2>/dev/null)"
