; The per-user Windows installer: the ZIP's folder, installed for the user
; alone (no administrator rights, nothing outside the user's own folders
; and HKCU), with Start-menu entries, the .vsq file type and, when chosen,
; the programs on the user's PATH. make_installer.cmake gives the defines:
;   VERSION   the project's version, as 0.1.0
;   FILES     files.nsh, the macros that install and remove the ZIP's files
;   ICON      the programs' icon
;   PATHTOOL  vostrel-pathentry.exe, which edits PATH (see its source)
;   LICENSE   the licence text, and COPYRIGHT its copyright line
;   OUTFILE   the installer to write
; Silent forms: /S, /D=FOLDER (last), /PATH (put the programs on PATH),
; /SCRIPTS=FOLDER (the helper's working folder), /EDITOR=PROGRAM (opens
; scripts for editing; Notepad when not given). The uninstaller's: /S, and
; /REMOVESCRIPTS, which ticks its "Also remove" option.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS all
ManifestLongPathAware true
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include ${FILES}

!define PRODUCT "Vostrel Helper"
!define PUBLISHER "the Vostrel Helper maintainers"
!define APPKEY "Software\Vostrel Helper"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vostrel Helper"
!define PROGID "VostrelHelper.Script"
!define CLASSES "Software\Classes"
!define MENU "$SMPROGRAMS\Vostrel Helper"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vostrel Helper"
InstallDirRegKey HKCU "${APPKEY}" "InstallDir"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

Var ScriptsDir
Var Editor
Var DemoThere

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "Choose the Folder for Your Scripts"
!define MUI_PAGE_HEADER_SUBTEXT "The helper's Start-menu entry runs readscript.vsq in this folder."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The helper started from the Start menu reads readscript.vsq in this folder and writes writescript.cfg there. A new folder gets the demo's script as readscript.vsq; a script already there is kept. Uninstalling leaves this folder alone unless you ask."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Folder for your scripts"
!define MUI_DIRECTORYPAGE_VARIABLE $ScriptsDir
!define MUI_DIRECTORYPAGE_VERIFYONLEAVE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Shell folders are the user's own, never All Users'.
!macro UserContext
  SetShellVarContext current
!macroend

; An installation that is there already, in this folder or another, goes
; first, by its own uninstaller, so that nothing of an older version stays
; behind. It keeps the user's scripts folder, as every uninstall does.
Function RemovePrevious
  ReadRegStr $0 HKCU "${APPKEY}" "InstallDir"
  ${If} $0 == ""
    StrCpy $0 $INSTDIR
  ${EndIf}
  ${If} ${FileExists} "$0\uninstall.exe"
    DetailPrint "Removing the version installed in $0"
    ExecWait '"$0\uninstall.exe" /S _?=$0'
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}
FunctionEnd

Function InstallScriptsFolder
  CreateDirectory "$ScriptsDir"
  ${IfNot} ${FileExists} "$ScriptsDir\readscript.vsq"
    CopyFiles /SILENT "$INSTDIR\examples\demo.vsq" "$ScriptsDir\readscript.vsq"
  ${EndIf}
FunctionEnd

Function InstallShortcuts
  CreateDirectory "${MENU}"
  ; A shortcut starts its program in the output folder of the moment.
  SetOutPath "$ScriptsDir"
  CreateShortcut "${MENU}\Vostrel Helper.lnk" "$INSTDIR\vostrel-helper.exe" "" \
    "$INSTDIR\vostrel-helper.exe" 0 SW_SHOWNORMAL "" "Runs readscript.vsq in $ScriptsDir beside the game"
  CreateShortcut "${MENU}\Vostrel Doctor.lnk" "$INSTDIR\vostrel-doctor.exe" "" \
    "$INSTDIR\vostrel-doctor.exe" 0 SW_SHOWNORMAL "" "Says why the helper does nothing"
  SetOutPath "$INSTDIR"
  CreateShortcut "${MENU}\Vostrel Demo.lnk" "$INSTDIR\demo.cmd" "" \
    "$INSTDIR\vostrel-helper.exe" 0 SW_SHOWNORMAL "" "Shows the helper at work beside a simulated game"
  ${If} ${FileExists} "$INSTDIR\playground.html"
    CreateShortcut "${MENU}\Vostrel Playground.lnk" "$INSTDIR\playground.html" "" \
      "$INSTDIR\vostrel-helper.exe" 0 SW_SHOWNORMAL "" "Tries scripts in the browser, with no game"
  ${EndIf}
  ; The guides are Markdown, which a fresh Windows opens with nothing.
  CreateShortcut "${MENU}\Script language guide.lnk" "$WINDIR\notepad.exe" \
    '"$INSTDIR\docs\language.md"' "$WINDIR\notepad.exe" 0 SW_SHOWNORMAL "" "The guide to the script language"
  CreateShortcut "${MENU}\Game setup guide.lnk" "$WINDIR\notepad.exe" \
    '"$INSTDIR\docs\game-setup.md"' "$WINDIR\notepad.exe" 0 SW_SHOWNORMAL "" "What the game must do for the helper"
FunctionEnd

; .vsq files: a type of their own. A double-click edits, never runs.
Function InstallFileType
  WriteRegStr HKCU "${CLASSES}\.vsq" "" "${PROGID}"
  WriteRegStr HKCU "${CLASSES}\.vsq" "PerceivedType" "text"
  WriteRegStr HKCU "${CLASSES}\.vsq\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "Vostrel Helper script"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\vostrel-helper.exe,0"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell" "" "edit"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\edit" "" "Edit"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\edit\command" "" '"$Editor" "%1"'
  ; The checker started with a window of its own keeps it open until a key.
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\check" "" "Check"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\check\command" "" '"$INSTDIR\vostrel-check.exe" "%1"'
  ; Explorer starts it in the script's folder, where writescript.cfg goes.
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\run" "" "Run beside the game"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\run\command" "" '"$INSTDIR\vostrel-helper.exe" "%1"'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
FunctionEnd

Function InstallKeys
  WriteRegStr HKCU "${APPKEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${APPKEY}" "ScriptsDir" "$ScriptsDir"
  WriteRegStr HKCU "${APPKEY}" "Editor" "$Editor"
  WriteRegStr HKCU "${APPKEY}" "Version" "${VERSION}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTKEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\vostrel-helper.exe,0"
  WriteRegStr HKCU "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTKEY}" "EstimatedSize" "$0"
FunctionEnd

Section "Vostrel Helper" SecProgram
  SectionIn RO
  !insertmacro UserContext
  Call RemovePrevious
  !insertmacro VostrelInstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
  Call InstallScriptsFolder
  Call InstallShortcuts
  Call InstallFileType
  Call InstallKeys
SectionEnd

Section /o "Put the programs on my PATH" SecPath
  InitPluginsDir
  File "/oname=$PLUGINSDIR\vostrel-pathentry.exe" "${PATHTOOL}"
  ExecWait '"$PLUGINSDIR\vostrel-pathentry.exe" add "$INSTDIR"' $0
  ${If} $0 == 0
    ; Only what this installer added is taken off again.
    WriteRegDWORD HKCU "${APPKEY}" "PathAdded" 1
  ${ElseIf} $0 != 1
    MessageBox MB_ICONEXCLAMATION|MB_OK "Could not put $INSTDIR on your PATH; it is unchanged." /SD IDOK
  ${EndIf}
SectionEnd

Function .onInit
  !insertmacro UserContext
  ReadRegStr $ScriptsDir HKCU "${APPKEY}" "ScriptsDir"
  ${If} $ScriptsDir == ""
    StrCpy $ScriptsDir "$DOCUMENTS\Vostrel Helper"
  ${EndIf}
  ReadRegStr $Editor HKCU "${APPKEY}" "Editor"
  ${If} $Editor == ""
    StrCpy $Editor "$WINDIR\system32\notepad.exe"
  ${EndIf}
  ; An update keeps the earlier choice of PATH.
  ReadRegDWORD $0 HKCU "${APPKEY}" "PathAdded"
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/PATH" $2
  ${IfNot} ${Errors}
  ${OrIf} $0 == 1
    SectionSetFlags ${SecPath} ${SF_SELECTED}
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/SCRIPTS=" $2
  ${IfNot} ${Errors}
    StrCpy $ScriptsDir $2
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/EDITOR=" $2
  ${IfNot} ${Errors}
    StrCpy $Editor $2
  ${EndIf}
FunctionEnd

; The uninstaller: what the installer made and nothing else.

; Whether the scripts folder's readscript.vsq is still the demo's script,
; byte for byte, as the installer copied it: DemoThere is 1 when it is. It
; compares with the installed demo, so it runs before that goes.
Function un.FindTheDemo
  StrCpy $DemoThere 0
  StrCmp $ScriptsDir "" done
  ClearErrors
  FileOpen $1 "$ScriptsDir\readscript.vsq" r
  IfErrors done
  FileOpen $2 "$INSTDIR\examples\demo.vsq" r
  IfErrors closeScript
  ${Do}
    ClearErrors
    FileReadByte $1 $3
    ${If} ${Errors}
      ClearErrors
      FileReadByte $2 $4
      ${If} ${Errors}
        StrCpy $DemoThere 1
      ${EndIf}
      ${Break}
    ${EndIf}
    FileReadByte $2 $4
    ${If} ${Errors}
    ${OrIf} $3 != $4
      ${Break}
    ${EndIf}
  ${Loop}
  FileClose $2
closeScript:
  FileClose $1
done:
FunctionEnd

Section "un.Vostrel Helper" UnSecProgram
  SectionIn RO
  !insertmacro UserContext
  ReadRegDWORD $0 HKCU "${APPKEY}" "PathAdded"
  ${If} $0 == 1
    InitPluginsDir
    File "/oname=$PLUGINSDIR\vostrel-pathentry.exe" "${PATHTOOL}"
    ExecWait '"$PLUGINSDIR\vostrel-pathentry.exe" remove "$INSTDIR"'
  ${EndIf}

  Delete "${MENU}\Vostrel Helper.lnk"
  Delete "${MENU}\Vostrel Doctor.lnk"
  Delete "${MENU}\Vostrel Demo.lnk"
  Delete "${MENU}\Vostrel Playground.lnk"
  Delete "${MENU}\Script language guide.lnk"
  Delete "${MENU}\Game setup guide.lnk"
  RMDir "${MENU}"

  ; .vsq keeps what other programs put there.
  ReadRegStr $0 HKCU "${CLASSES}\.vsq" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue HKCU "${CLASSES}\.vsq" ""
    DeleteRegValue HKCU "${CLASSES}\.vsq" "PerceivedType"
  ${EndIf}
  DeleteRegValue HKCU "${CLASSES}\.vsq\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.vsq\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.vsq"
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  DeleteRegKey HKCU "${UNINSTKEY}"
  DeleteRegKey HKCU "${APPKEY}"

  Call un.FindTheDemo
  !insertmacro VostrelRemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd

; Only what the installer put in the scripts folder: the demo's script
; while it is still the demo, and the folder once nothing else is in it.
; The player's scripts, writescript.cfg and whatever else the folder holds
; (it may be the game's own) stay, and the folder with them.
Section /o "un.Also remove the unchanged demo script and the empty scripts folder" UnSecScripts
  ; Never a folder that holds more than this program's: a drive, the
  ; profile, Documents or the Desktop themselves.
  ${If} $ScriptsDir == ""
  ${OrIf} $ScriptsDir == "$DOCUMENTS"
  ${OrIf} $ScriptsDir == "$PROFILE"
  ${OrIf} $ScriptsDir == "$DESKTOP"
  ${OrIf} $ScriptsDir == "$INSTDIR"
    DetailPrint "Kept $ScriptsDir: it is not a folder of this program's own"
  ${Else}
    StrLen $0 $ScriptsDir
    ${If} $0 <= 3
      DetailPrint "Kept $ScriptsDir: it is not a folder of this program's own"
    ${Else}
      ${If} $DemoThere == 1
        Delete "$ScriptsDir\readscript.vsq"
      ${EndIf}
      RMDir "$ScriptsDir"
      ${If} ${FileExists} "$ScriptsDir\*.*"
        DetailPrint "Kept $ScriptsDir and the files in it that the installer did not put there"
      ${EndIf}
    ${EndIf}
  ${EndIf}
SectionEnd

Function un.onInit
  !insertmacro UserContext
  ReadRegStr $ScriptsDir HKCU "${APPKEY}" "ScriptsDir"
  ${If} $ScriptsDir == ""
    SectionSetFlags ${UnSecScripts} ${SF_RO}
  ${Else}
    SectionSetText ${UnSecScripts} "Also remove the unchanged demo script and, if then empty, $ScriptsDir"
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESCRIPTS" $1
    ${IfNot} ${Errors}
      SectionSetFlags ${UnSecScripts} ${SF_SELECTED}
    ${EndIf}
  ${EndIf}
FunctionEnd
