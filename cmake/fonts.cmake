# The FONTS folder as the programs take it and the packages ship it: the ten font files, font N
# for the markup code 0xFF N (the names the program loads, the converter's built-in fonts), and
# the notes that go with them. The build, the packages and the installer take them from here.
set(PISAREL_FONT_FILES
    font0.fnt font1.fnt font2.fnt font3.fnt font4.fnt
    font5.fnt font6.fnt font7.fnt font8.fnt font9.fnt
)
set(PISAREL_FONT_NOTES LICENSE README.md fonts.png)
