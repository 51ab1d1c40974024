# Writes what the scripts outside the build read, so that each is said once, here:
#   release/release.env   the version, the window title's version and the FONTS folder's files,
#                         as shell assignments (tools/package.sh, tools/run.sh, the package tests)
#   release/fonts.nsh     the FONTS folder's files for the installer script
#   generated/render/font_file_names.h   the font file names for the program
set(release ${CMAKE_BINARY_DIR}/release)
list(JOIN PISAREL_FONT_FILES " " font_files)
list(JOIN PISAREL_FONT_NOTES " " font_notes)
file(CONFIGURE OUTPUT ${release}/release.env CONTENT
"# Made by the build from CMakeLists.txt and cmake/fonts.cmake: do not edit.
PISAREL_VERSION=${PROJECT_VERSION}
PISAREL_VERSION_TEXT=${PISAREL_VERSION_TEXT}
PISAREL_FONT_FILES=\"${font_files}\"
PISAREL_FONT_NOTES=\"${font_notes}\"
" @ONLY)

set(nsis "; Made by the build from cmake/fonts.cmake: do not edit.\n")
string(APPEND nsis "!macro FONT_FILES ACTION\n")
foreach(name ${PISAREL_FONT_FILES} ${PISAREL_FONT_NOTES})
    string(APPEND nsis "    !insertmacro \${ACTION} \"${name}\"\n")
endforeach()
string(APPEND nsis "!macroend\n")
file(CONFIGURE OUTPUT ${release}/fonts.nsh CONTENT "${nsis}" @ONLY)

set(names "")
foreach(name ${PISAREL_FONT_FILES})
    string(APPEND names " \"${name}\",")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/render/font_file_names.h CONTENT
"// Made by the build from cmake/fonts.cmake: do not edit.
#pragma once

// The font file names by font number, as an initialiser list.
#define FONT_FILE_NAME_LIST${names}
" @ONLY)
