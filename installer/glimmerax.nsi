; Glimmerax-Setup.exe: installs Glimmerax.dll into the player's Plugins folder
; and the gfx pack into C:\Glimmerax\gfx, with an uninstaller and its entry in
; Add/Remove Programs. /S installs (and uninstalls) silently; /D=<folder> names
; the Plugins folder. Built by the win32 preset (cmake/win32.cmake), which
; defines VERSION, DLL, OUTFILE and the two lists of the pack's files.

Unicode true
SetCompressor /SOLID lzma
; No file times in the installer: the same inputs make the same installer.
SetDateSave off
RequestExecutionLevel admin
; "Setup" in the name is the convention; the manifest asks for the rights, so
; the installer-detection shims that warning 9000 is about do not matter.
!pragma warning disable 9000
ManifestDPIAware true

!define ART_DIR "C:\Glimmerax"
!define GFX_DIR "${ART_DIR}\gfx"
!define UNINSTALLER "${ART_DIR}\Uninstall Glimmerax.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Glimmerax"
!define PLAYER_KEY "Software\Winamp"
!define PLAYER_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp"
!define DEFAULT_PLUGINS "$PROGRAMFILES\Winamp\Plugins"

Name "Glimmerax"
Caption "Glimmerax ${VERSION} Setup"
UninstallCaption "Glimmerax ${VERSION} Uninstall"
OutFile "${OUTFILE}"
InstallDir "${DEFAULT_PLUGINS}"
BrandingText "Glimmerax ${VERSION}"
DirText "Setup installs the visualization plug-in Glimmerax.dll into the player's Plugins folder below, and its pictures and models into ${GFX_DIR}. Then pick $\"Quorvane - Glimmerax$\" in the player's visualization preferences." "Player's Plugins folder"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The folder of the program a command line names:
; "C:\Program Files\Winamp\UninstWA.exe" /x  ->  C:\Program Files\Winamp
Function DirOfCommand
  Exch $0
  Push $1
  Push $2
  StrCpy $1 $0 1
  StrCmp $1 '"' 0 unquoted
  StrCpy $0 $0 "" 1
  StrCpy $2 0
  quote_loop:
    StrCpy $1 $0 1 $2
    StrCmp $1 "" quote_end
    StrCmp $1 '"' quote_end
    IntOp $2 $2 + 1
    Goto quote_loop
  quote_end:
  StrCpy $0 $0 $2
  unquoted:
  StrLen $2 $0
  slash_loop:
    IntOp $2 $2 - 1
    IntCmp $2 0 no_folder no_folder
    StrCpy $1 $0 1 $2
    StrCmp $1 "\" 0 slash_loop
  StrCpy $0 $0 $2
  Goto done
  no_folder:
  StrCpy $0 ""
  done:
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The player's folder from its own registry entries, as its plug-in
; installers find it: its key's default value (per user, then per machine),
; else the folder of its uninstaller. /D= on the command line wins.
Function .onInit
  StrCmp $INSTDIR "${DEFAULT_PLUGINS}" 0 done
  ReadRegStr $0 HKCU "${PLAYER_KEY}" ""
  StrCmp $0 "" 0 found
  ReadRegStr $0 HKLM "${PLAYER_KEY}" ""
  StrCmp $0 "" 0 found
  ReadRegStr $0 HKLM "${PLAYER_UNINSTALL_KEY}" "UninstallString"
  StrCmp $0 "" done
  Push $0
  Call DirOfCommand
  Pop $0
  StrCmp $0 "" done
  found:
  StrCpy $INSTDIR "$0\Plugins"
  done:
FunctionEnd

Section "Glimmerax"
  SetOutPath "$INSTDIR"
  File "${DLL}"
  !include "${PACK_INSTALL}"

  WriteUninstaller "${UNINSTALLER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Glimmerax (visualization plug-in)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quorvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${ART_DIR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"${UNINSTALLER}" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "PluginsFolder" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer wrote and nothing else: the DLL, each file of
; the pack, the folders it made when they are empty, the uninstaller and its
; entry. plugin.ini beside the DLL holds the user's settings (and other
; plug-ins'): Glimmerax's section of it goes only when the user says so, and
; never in silent mode.
Section "Uninstall"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "PluginsFolder"
  StrCmp $0 "" plugin_done
  Delete "$0\Glimmerax.dll"
  IfFileExists "$0\plugin.ini" 0 plugin_done
  IfSilent plugin_done
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Remove Glimmerax's settings (its section of $0\plugin.ini) as well?" IDNO plugin_done
  DeleteINISec "$0\plugin.ini" "Glimmerax"
  plugin_done:

  !include "${PACK_UNINSTALL}"
  Delete "${UNINSTALLER}"
  RMDir "${ART_DIR}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
