#!/usr/bin/env bash
# The release tests: the artefacts of tools/package.sh (build/package) under Wine on a private
# display and prefix (tools/wine-env.sh), and the Debian package installed on this machine and
# removed again (as root); and the Wine settings every command that runs the viewer gives it.
# Usage: bash tests/package/run.sh   (after bash tools/package.sh)
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/tools/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start
keeper="$top/build/windows/tests/viewer/wine_desktop_keeper.exe"
[ -e "$keeper" ] && wine_env_keep_desktop "$keeper"
cd "$top/tests/package"
python3 -m unittest -v wine_settings_test windows_test debian_test web_test
