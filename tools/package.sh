#!/usr/bin/env bash
# The release artefacts, built from the windows and native presets into build/package:
#   pisarel-viewer-VERSION-setup.exe     the Windows installer (NSIS)
#   pisarel-viewer-VERSION-portable.zip  the program, FONTS/, the licence, the third-party
#                                        notices and a read-me
#   pisarel-viewer_VERSION_amd64.deb     the Debian package (the native viewer on GTK 4, the
#                                        converter, the desktop entry, ...)
#   pisarel-viewer-VERSION-web.zip       the viewer in a browser: a static site (web preset)
# VERSION is the CMake project's version.
#
# Usage: bash tools/package.sh   (from the top of a clone, after tools/install-deps.sh)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

out=build/package
rm -rf "$out"
mkdir -p "$out"
stage="$top/$out/stage"

echo "== package: build the program (windows preset)"
cmake --preset windows >/dev/null
cmake --build --preset windows --target PisarelViewer -j "$(nproc)"
# The version and the FONTS folder's files, as the build has them.
source build/windows/release/release.env
version=$PISAREL_VERSION
read -r -a font_files <<<"$PISAREL_FONT_FILES"
read -r -a font_notes <<<"$PISAREL_FONT_NOTES"
program=build/windows/src/viewer
python3 tools/check_imports.py i686-w64-mingw32-objdump "$program/PisarelViewer.exe" >/dev/null

echo "== package: build the native viewer, the converter and the search (native preset)"
cmake --preset native >/dev/null
cmake --build --preset native --target pisarel-viewer pisarel-convert pisarel-convert-pdf \
    pisarel-search -j "$(nproc)"
viewer=build/native/src/gtk/pisarel-viewer
convert=build/native/src/convert/pisarel-convert
search=build/native/src/search_command/pisarel-search

# Text from the packaging sources with the version filled in.
fill() {
    sed "s/@VERSION@/$version/g" "$1"
}
# A UTF-8 text file as Windows' Notepad reads it best: a byte order mark and CR LF lines.
windows_text() {
    printf '\357\273\277'
    fill "$1" | sed 's/$/\r/'
}

echo "== package: portable zip"
portable="$stage/zip/pisarel-viewer-$version"
mkdir -p "$portable/FONTS"
cp "$program/PisarelViewer.exe" "$portable/"
cp "${font_files[@]/#/FONTS/}" "${font_notes[@]/#/FONTS/}" "$portable/FONTS/"
windows_text packaging/windows/README.md >"$portable/README.txt"
windows_text LICENSE >"$portable/LICENSE.txt"
# The Debian package's copyright file says what is whose; Windows gets it as plain text.
python3 tools/notices.py packaging/debian/copyright "$stage/notices.txt"
windows_text "$stage/notices.txt" >"$portable/THIRD-PARTY-NOTICES.txt"
(cd "$stage/zip" && zip -q -X -r "$top/$out/pisarel-viewer-$version-portable.zip" \
    "pisarel-viewer-$version")

echo "== package: Windows installer"
makensis -V2 -WX -DVERSION="$version" -DPROGRAM="$portable" -DREADME="$portable/README.txt" \
    -DFONTS_NSH="$top/build/windows/release/fonts.nsh" -DICON="$top/resources/pisarel.ico" \
    -DOUTFILE="$top/$out/pisarel-viewer-$version-setup.exe" packaging/windows/pisarel-viewer.nsi

echo "== package: Debian package"
root="$stage/deb"
lib="$root/usr/lib/pisarel-viewer"
doc="$root/usr/share/doc/pisarel-viewer"
man="$root/usr/share/man/man1"
mkdir -p "$root/DEBIAN" "$root/usr/bin" "$lib" "$doc" "$man" \
    "$root/usr/share/applications" "$root/usr/share/mime/packages"
# The native viewer carries its fonts, as the converter does.
install -m 0755 "$viewer" "$root/usr/bin/pisarel-viewer"
strip --remove-section=.comment --remove-section=.note --strip-unneeded \
    "$root/usr/bin/pisarel-viewer"
fill packaging/debian/pisarel-viewer.1 | gzip -9n >"$man/pisarel-viewer.1.gz"
install -m 0644 packaging/debian/pisarel-viewer.desktop "$root/usr/share/applications/"
install -m 0644 packaging/debian/pisarel-viewer.xml "$root/usr/share/mime/packages/"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$root/usr/share/icons/hicolor/${size}x$size/apps"
    python3 tools/make_icon.py --png "$size" \
        "$root/usr/share/icons/hicolor/${size}x$size/apps/pisarel-viewer.png"
done
install -m 0644 packaging/debian/copyright "$doc/copyright"
# The changelog of this one release, dated by the last commit.
date=$(date -R -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)")
maintainer=$(sed -n 's/^Maintainer: //p' packaging/debian/control)
printf 'pisarel-viewer (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
    "$version" "$version" "$maintainer" "$date" | gzip -9n >"$doc/changelog.gz"

install -m 0755 "$convert" "$root/usr/bin/pisarel-convert"
strip --remove-section=.comment --remove-section=.note --strip-unneeded \
    "$root/usr/bin/pisarel-convert"
# Its PDF writer, a module it loads from ../lib/pisarel-viewer beside its own folder.
install -m 0644 "$(dirname "$convert")/pisarel-convert-pdf.so" "$lib/"
strip --remove-section=.comment --remove-section=.note --strip-unneeded \
    "$lib/pisarel-convert-pdf.so"
fill src/convert/pisarel-convert.1 | gzip -9n >"$man/pisarel-convert.1.gz"
install -m 0755 "$search" "$root/usr/bin/pisarel-search"
strip --remove-section=.comment --remove-section=.note --strip-unneeded \
    "$root/usr/bin/pisarel-search"
fill src/search_command/pisarel-search.1 | gzip -9n >"$man/pisarel-search.1.gz"
# The programs' libraries (GTK 4's for the viewer), as dpkg-shlibdeps finds them for a package
# build.
mkdir -p "$stage/shlibs/debian"
printf 'Source: pisarel-viewer\n\nPackage: pisarel-viewer\nArchitecture: any\n' \
    >"$stage/shlibs/debian/control"
depends=$(cd "$stage/shlibs" && dpkg-shlibdeps -O -e "$root/usr/bin/pisarel-viewer" \
    -e "$root/usr/bin/pisarel-convert" -e "$lib/pisarel-convert-pdf.so" \
    -e "$root/usr/bin/pisarel-search" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
fill packaging/debian/control | sed -e "s/@INSTALLED_SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
    >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod -R u+rwX,go+rX,go-w "$root"
dpkg-deb --root-owner-group -Zxz --build "$root" "$out/pisarel-viewer_${version}_amd64.deb" \
    >/dev/null

echo "== package: the viewer in a browser (web preset)"
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"
web="$stage/web/pisarel-viewer-$version-web"
mkdir -p "$web"
cp build/web/site/* "$web/"
cp FONTS/LICENSE "$web/FONTS-LICENSE"
cp LICENSE "$web/LICENSE"
# What the module carries of emscripten's runtime and libraries, with the Apache licence's text
# as Debian ships it.
{ cat packaging/web/THIRD-PARTY-NOTICES.txt; echo; cat /usr/share/common-licenses/Apache-2.0; } \
    >"$web/THIRD-PARTY-NOTICES.txt"
(cd "$stage/web" && zip -q -X -r "$top/$out/pisarel-viewer-$version-web.zip" \
    "pisarel-viewer-$version-web")

rm -rf "$stage"
echo "package: built in $out:"
(cd "$out" && ls -1)
