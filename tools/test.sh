#!/usr/bin/env bash
# The test command: installs what it needs, builds every preset and runs every test.
# Usage: bash tools/test.sh          (from the repository's top directory, as root)
set -eu
cd "$(dirname "$0")/.."
# Every build as wide as the machine (the presets leave the number of jobs to the caller).
jobs=$(nproc)

bash tools/install-deps.sh

echo "== formatting: every C++ file as .clang-format has it"
find src tests fuzz bench tools \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    xargs -0 clang-format --dry-run --Werror

echo "== formatting and lint: the page's, its tests' and the benchmark's JavaScript"
# Prettier lays them out as .prettierrc.json has it; ESLint's recommended rules find the faults.
# Both at the versions of tests/web's lock file (tools/install-deps.sh installs them).
tests/web/node_modules/.bin/prettier --check 'web/*.js' 'tests/web/*.js' 'bench/web/*.js'
tests/web/node_modules/.bin/eslint --config tests/web/eslint.config.js web tests/web bench/web

echo "== native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native

echo "== the native Linux viewer (GTK 4) on a private display, with real input and printing"
bash tests/gtk/run.sh

echo "== fonts, sample documents and fuzz seeds match their generators"
python3 tools/make_fonts.py --check
python3 tools/make_sample.py --check
python3 fuzz/make_seeds.py --check

echo "== the viewer in a browser: the web build, tested in headless Chromium"
# The expected pictures come from the native build's view_picture, built above.
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
# Twice: served as a plain static server serves it (the plain module), and as a server that
# isolates its pages serves it (the threaded module).
node --test --test-concurrency=1 tests/web/
PISAREL_WEB_ISOLATED=1 node --test --test-concurrency=1 tests/web/

echo "== sanitizer build and tests (address, undefined behaviour, leaks)"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize

echo "== fuzzing: a short run of every target"
# A fixed seed keeps the short runs repeatable; longer runs (fuzz/run.sh) explore freely.
FUZZ_SEED=866 bash fuzz/run.sh all 15

echo "== Windows build, tests under Wine"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# A private display, Wine prefix and print server for the run; all gone when it ends. The
# print server comes first, so Wine finds its printer from the start.
source tools/cups-env.sh
source tools/wine-env.sh
trap 'wine_env_stop; cups_env_stop' EXIT
cups_env_start
wine_env_start
wine_env_keep_desktop build/windows/tests/viewer/wine_desktop_keeper.exe
ctest --preset windows

echo "== release artefacts: the installer, the portable zip and the Debian package, tested"
bash tools/package.sh
bash tests/package/run.sh
