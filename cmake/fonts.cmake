# The FONTS folder as the programs take it and the packages ship it: the ten font files, font N
# for the markup code 0xFF N (the names the program loads, the converter's built-in fonts), and
# the notes that go with them. The build, the packages and the installer take them from here.
set(PISAREL_FONT_FILES
    font0.fnt font1.fnt font2.fnt font3.fnt font4.fnt
    font5.fnt font6.fnt font7.fnt font8.fnt font9.fnt
)
set(PISAREL_FONT_NOTES LICENSE README.md fonts.png)
list(TRANSFORM PISAREL_FONT_FILES PREPEND ${CMAKE_SOURCE_DIR}/FONTS/ OUTPUT_VARIABLE
     PISAREL_FONT_PATHS)
list(TRANSFORM PISAREL_FONT_NOTES PREPEND ${CMAKE_SOURCE_DIR}/FONTS/ OUTPUT_VARIABLE
     PISAREL_FONT_NOTE_PATHS)

# pisarel_built_in_fonts(output): makes output, a C++ file holding the ten font files as
# BUILT_IN_FONTS, for the programs that carry their fonts inside (the converter, the browser's
# module); made again when a font file changes.
function(pisarel_built_in_fonts output)
    string(REPLACE ";" "," font_paths "${PISAREL_FONT_PATHS}")
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DFONT_PATHS=${font_paths} -DOUTPUT=${output}
                -P ${CMAKE_SOURCE_DIR}/cmake/built_in_fonts.cmake
        DEPENDS ${CMAKE_SOURCE_DIR}/cmake/built_in_fonts.cmake ${PISAREL_FONT_PATHS}
        VERBATIM)
endfunction()
