; The Windows installer: the program and its fonts in Program Files, a Start-menu entry, *.psr
; documents opened with the viewer, the viewer offered under "Open with" for *.txt (whose own
; program is left alone), and an uninstaller that takes away exactly what was put there.
; /S installs or uninstalls silently.
;
; Built by tools/package.sh:
;   makensis -DVERSION=x.y -DPROGRAM=<folder of PisarelViewer.exe, its licence texts and FONTS>
;            -DREADME=<file> -DFONTS_NSH=<the build's release/fonts.nsh> -DICON=<.ico>
;            -DOUTFILE=<setup.exe> pisarel-viewer.nsi
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Pisarel Viewer"
!define EXE "PisarelViewer.exe"
; Programmatic identifiers: the Pisarel document type, and MS-DOS text as this program opens it.
!define DOCUMENT_PROGID "PisarelViewer.Document"
!define TEXT_PROGID "PisarelViewer.DosText"
!define CLASSES "Software\Classes"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\PisarelViewer"
!define APP_PATHS_KEY "Software\Microsoft\Windows\CurrentVersion\App Paths\${EXE}"
!define OPEN_COMMAND '"$INSTDIR\${EXE}" "%1"'
; Where the quiet uninstall runs the uninstaller from (cmd.exe fills in %TEMP%).
!define QUIET_COPY "%TEMP%\pisarel-viewer-uninstall.exe"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; A 32-bit program: on 64-bit Windows this is Program Files (x86).
InstallDir "$PROGRAMFILES\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка ${PRODUCT} ${VERSION}"
VIAddVersionKey /LANG=1049 "CompanyName" "Pisarel Viewer developers"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Pisarel Viewer developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; The files, named one by one so that the uninstaller removes these and nothing else: the
; FONTS folder's files as the build lists them (FONT_FILES ACTION), and the program's own.
!include "${FONTS_NSH}"
!macro PROGRAM_FILES ACTION
    !insertmacro ${ACTION} "${EXE}"
    !insertmacro ${ACTION} "LICENSE.txt"
    !insertmacro ${ACTION} "THIRD-PARTY-NOTICES.txt"
!macroend
!macro INSTALL_FILE NAME
    File "${PROGRAM}\${NAME}"
!macroend
!macro REMOVE_FILE NAME
    Delete "$INSTDIR\${NAME}"
!macroend
!macro INSTALL_FONT NAME
    File "${PROGRAM}\FONTS\${NAME}"
!macroend
!macro REMOVE_FONT NAME
    Delete "$INSTDIR\FONTS\${NAME}"
!macroend

; Removes a key of HKLM that has neither values nor subkeys left (DeleteRegKey /ifempty would
; take away a key whose values another program still uses).
!macro DELETE_EMPTY_KEY KEY
    System::Call 'shlwapi::SHDeleteEmptyKeyW(p 0x80000002, w "${KEY}")'
!macroend

; A document type: its name, icon and open command.
!macro WRITE_PROGID PROGID DESCRIPTION
    WriteRegStr HKLM "${CLASSES}\${PROGID}" "" "${DESCRIPTION}"
    WriteRegStr HKLM "${CLASSES}\${PROGID}\DefaultIcon" "" '"$INSTDIR\${EXE}",0'
    WriteRegStr HKLM "${CLASSES}\${PROGID}\shell\open\command" "" '${OPEN_COMMAND}'
!macroend

Section
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    !insertmacro PROGRAM_FILES INSTALL_FILE
    File "/oname=README.txt" "${README}"
    SetOutPath "$INSTDIR\FONTS"
    !insertmacro FONT_FILES INSTALL_FONT
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

    ; *.psr opens with the viewer.
    !insertmacro WRITE_PROGID "${DOCUMENT_PROGID}" "Документ ПИСАРЕЛЬ"
    WriteRegStr HKLM "${CLASSES}\.psr" "" "${DOCUMENT_PROGID}"
    WriteRegStr HKLM "${CLASSES}\.psr\OpenWithProgids" "${DOCUMENT_PROGID}" ""
    ; *.txt only lists the viewer under "Open with"; its default program stays.
    !insertmacro WRITE_PROGID "${TEXT_PROGID}" "Текстовый документ MS-DOS"
    WriteRegStr HKLM "${CLASSES}\.txt\OpenWithProgids" "${TEXT_PROGID}" ""
    ; The program itself, for "Open with" and the Run box.
    WriteRegStr HKLM "${CLASSES}\Applications\${EXE}" "FriendlyAppName" "${PRODUCT}"
    WriteRegStr HKLM "${CLASSES}\Applications\${EXE}\shell\open\command" "" '${OPEN_COMMAND}'
    WriteRegStr HKLM "${CLASSES}\Applications\${EXE}\SupportedTypes" ".psr" ""
    WriteRegStr HKLM "${CLASSES}\Applications\${EXE}\SupportedTypes" ".txt" ""
    WriteRegStr HKLM "${APP_PATHS_KEY}" "" "$INSTDIR\${EXE}"

    ; Programs and Features.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Pisarel Viewer developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${EXE}",0'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    ; Silent and done when it returns. The uninstaller started as it is runs a copy of itself
    ; from the temporary folder and returns at once; this starts that copy itself (_?= keeps it
    ; from copying itself again) and waits for it. Not running from here, it takes away
    ; uninstall.exe too, which the uninstaller running in place could not.
    StrCpy $0 '"$SYSDIR\cmd.exe" /c copy /y "$INSTDIR\uninstall.exe" "${QUIET_COPY}" >nul'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" \
        '$0 && "${QUIET_COPY}" /S _?=$INSTDIR'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" 1024

    ; Explorer shows the new document type at once (SHCNE_ASSOCCHANGED).
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"

    ; *.psr is given up only while it is still ours.
    ReadRegStr $0 HKLM "${CLASSES}\.psr" ""
    ${If} $0 == "${DOCUMENT_PROGID}"
        DeleteRegValue HKLM "${CLASSES}\.psr" ""
    ${EndIf}
    DeleteRegValue HKLM "${CLASSES}\.psr\OpenWithProgids" "${DOCUMENT_PROGID}"
    !insertmacro DELETE_EMPTY_KEY "${CLASSES}\.psr\OpenWithProgids"
    !insertmacro DELETE_EMPTY_KEY "${CLASSES}\.psr"
    DeleteRegValue HKLM "${CLASSES}\.txt\OpenWithProgids" "${TEXT_PROGID}"
    !insertmacro DELETE_EMPTY_KEY "${CLASSES}\.txt\OpenWithProgids"
    !insertmacro DELETE_EMPTY_KEY "${CLASSES}\.txt"
    DeleteRegKey HKLM "${CLASSES}\${DOCUMENT_PROGID}"
    DeleteRegKey HKLM "${CLASSES}\${TEXT_PROGID}"
    DeleteRegKey HKLM "${CLASSES}\Applications\${EXE}"
    DeleteRegKey HKLM "${APP_PATHS_KEY}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"

    !insertmacro FONT_FILES REMOVE_FONT
    RMDir "$INSTDIR\FONTS"
    !insertmacro PROGRAM_FILES REMOVE_FILE
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\uninstall.exe"
    ; The copy in the temporary folder goes at the next start of Windows, as the classic one.
    ${If} $EXEDIR != $INSTDIR
        Delete /REBOOTOK "$EXEPATH"
    ${EndIf}
    ; Only when empty: anything the user put there stays.
    SetOutPath "$TEMP"
    RMDir "$INSTDIR"

    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
