#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine (run as root). Quick when
# everything is there already.
set -eu
packages=(
    cmake g++ make libgtest-dev googletest python3
    clang libclang-rt-14-dev clang-format
    g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-i686-dev
    wine wine32:i386 wine64 xvfb xauth x11-utils locales
    cups cups-client printer-driver-cups-pdf libcups2:i386
    poppler-utils imagemagick xdotool xclip libgtk-4-dev libgl1-mesa-dri
    console-setup-linux unifont
    pkg-config libqpdf-dev libcli11-dev libpng-dev qpdf ghostscript cups-filters parallel procps
    nsis zip dpkg-dev lintian desktop-file-utils shared-mime-info hicolor-icon-theme xdg-utils
    libfile-mimeinfo-perl ripgrep libpcre2-dev
    libxapian-dev xapian-tools xapian-omega hunspell-ru
    emscripten chromium
)
# Node and npm for the browser tests: any Node from 20 on will do (the machine may have one
# from another source than Debian's, with its own npm).
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
    # Waits for another apt or dpkg on the machine rather than failing at once.
    apt-get -o DPkg::Lock::Timeout=900 update -q
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi

# The browser tests' driver, puppeteer-core, without a browser of its own (the tests run
# Debian's chromium), and the JavaScript's formatter and linter (Prettier, ESLint): all at the
# lock file's versions.
web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
if ! cmp -s "$web_tests/package-lock.json" "$web_tests/node_modules/.installed-lock.json"; then
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix "$web_tests" --no-audit --no-fund
    cp "$web_tests/package-lock.json" "$web_tests/node_modules/.installed-lock.json"
fi
