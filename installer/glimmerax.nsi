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

Page directory "" "" DirectoryLeave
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

; The folder that holds a folder: C:\A\B -> C:\A; C:\A -> C:
!macro ParentDir un
Function ${un}ParentDir
  Exch $0
  Push $1
  Push $2
  StrLen $2 $0
  parent_loop:
    IntOp $2 $2 - 1
    IntCmp $2 0 parent_none parent_none
    StrCpy $1 $0 1 $2
    StrCmp $1 "\" 0 parent_loop
  StrCpy $0 $0 $2
  Goto parent_done
  parent_none:
  StrCpy $0 ""
  parent_done:
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro ParentDir ""
!insertmacro ParentDir "un."

; Whether files can be made in a folder, without making it: the drive must
; exist and the nearest folder of the path that exists must take a file.
; Pushes "" when they can, else the reason, for a box or the exit status.
Function CheckFolder
  Exch $0
  Push $1
  Push $2
  StrCpy $1 $0 3
  StrCpy $2 $1 2 1
  StrCmp $2 ":\" 0 check_bad_path
  IfFileExists "$1*.*" 0 check_no_drive
  StrCpy $1 $0
  check_find:
    IfFileExists "$1\*.*" check_found
    Push $1
    Call ParentDir
    Pop $1
    StrCmp $1 "" check_bad_path check_find
  check_found:
  ClearErrors
  FileOpen $2 "$1\Glimmerax-Setup-write-test.tmp" w
  IfErrors check_read_only
  FileClose $2
  Delete "$1\Glimmerax-Setup-write-test.tmp"
  StrCpy $0 ""
  Goto check_done
  check_bad_path:
  StrCpy $0 "$0 is not a full path with a drive letter."
  Goto check_done
  check_no_drive:
  StrCpy $0 "The drive $1 of $0 does not exist."
  Goto check_done
  check_read_only:
  StrCpy $0 "$1 cannot be written (read-only, or not yours): $0 cannot be installed to."
  check_done:
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Both destinations, the Plugins folder and the pack's folder: "" or the reason.
Function CheckDestinations
  Push $INSTDIR
  Call CheckFolder
  Exch $0
  StrCmp $0 "" 0 destinations_done
  Push "${GFX_DIR}"
  Call CheckFolder
  Pop $0
  destinations_done:
  Exch $0
FunctionEnd

; The outermost folder of a path that does not exist yet, "" when it exists:
; what the install makes, and the uninstaller removes when left empty.
Function OutermostMissing
  Exch $0
  Push $1
  StrCpy $1 ""
  missing_loop:
    IfFileExists "$0\*.*" missing_done
    StrCpy $1 $0
    Push $0
    Call ParentDir
    Pop $0
    StrCmp $0 "" missing_done missing_loop
  missing_done:
  StrCpy $0 $1
  Pop $1
  Exch $0
FunctionEnd

; Removes a folder and those above it up to `top`, each only when empty.
!macro RemoveMadeFolders un
Function ${un}RemoveMadeFolders
  Exch $1  ; top
  Exch
  Exch $0  ; folder
  StrCmp $1 "" made_done
  made_loop:
    RMDir "$0"
    StrCmp $0 $1 made_done
    Push $0
    Call ${un}ParentDir
    Pop $0
    StrCmp $0 "" made_done made_loop
  made_done:
  Pop $0
  Pop $1
FunctionEnd
!macroend
!insertmacro RemoveMadeFolders ""
!insertmacro RemoveMadeFolders "un."

; What /D= named on the command line, valid or not, else "". The installer
; drops a /D= folder whose drive does not exist before .onInit runs, and
; $CMDLINE no longer holds it: the process's own command line does.
Function DirOfCommandLine
  Push $0
  Push $1
  Push $2
  System::Call 'kernel32::GetCommandLine() t .r0'
  StrLen $2 $0
  dir_loop:
    IntOp $2 $2 - 1
    IntCmp $2 0 dir_none dir_none
    StrCpy $1 $0 4 $2
    StrCmpS $1 " /D=" 0 dir_loop
  IntOp $2 $2 + 4
  StrCpy $0 $0 "" $2
  Goto dir_done
  dir_none:
  StrCpy $0 ""
  dir_done:
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The folder of an earlier install, else the player's folder from its own
; registry entries, as its plug-in installers find it: its key's default
; value (per user, then per machine), else the folder of its uninstaller.
; /D= on the command line wins. A silent install checks its destinations
; here, as the directory page does when it is left.
Function .onInit
  Call DirOfCommandLine
  Pop $0
  StrCmp $0 "" 0 earlier
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "PluginsFolder"
  StrCmp $0 "" 0 earlier
  ReadRegStr $0 HKCU "${PLAYER_KEY}" ""
  StrCmp $0 "" 0 found
  ReadRegStr $0 HKLM "${PLAYER_KEY}" ""
  StrCmp $0 "" 0 found
  ReadRegStr $0 HKLM "${PLAYER_UNINSTALL_KEY}" "UninstallString"
  StrCmp $0 "" check
  Push $0
  Call DirOfCommand
  Pop $0
  StrCmp $0 "" check
  found:
  StrCpy $INSTDIR "$0\Plugins"
  Goto check
  earlier:  ; or /D=
  StrCpy $INSTDIR $0
  check:
  IfSilent 0 done
  Call CheckDestinations
  Pop $0
  StrCmp $0 "" done
  SetErrorLevel 2
  Quit
  done:
FunctionEnd

Function DirectoryLeave
  Call CheckDestinations
  Pop $0
  StrCmp $0 "" +3
  MessageBox MB_OK|MB_ICONSTOP "$0"
  Abort
FunctionEnd

Var MadeFolder

; The pack first, the DLL last: a failed copy leaves no DLL without its art.
; An earlier install in another folder is moved here: its DLL goes, and the
; folders it made when they are left empty.
Section "Glimmerax"
  Push $INSTDIR
  Call OutermostMissing
  Pop $MadeFolder
  ClearErrors
  !include "${PACK_INSTALL}"
  SetOutPath "$INSTDIR"
  File "${DLL}"
  IfErrors 0 copied
  Delete "$INSTDIR\Glimmerax.dll"
  Push $INSTDIR
  Push $MadeFolder
  Call RemoveMadeFolders
  SetErrorLevel 2
  Abort "Glimmerax.dll or its pictures could not be written."
  copied:

  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "PluginsFolder"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "MadeFolder"
  StrCmp $0 "" moved
  StrCmp $0 $INSTDIR 0 +3
  StrCpy $MadeFolder $1  ; the same folder: what the first install made
  Goto moved
  Delete "$0\Glimmerax.dll"
  Push $0
  Push $1
  Call RemoveMadeFolders
  moved:

  WriteUninstaller "${UNINSTALLER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Glimmerax (visualization plug-in)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quorvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${ART_DIR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"${UNINSTALLER}" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "PluginsFolder" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "MadeFolder" "$MadeFolder"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer wrote and nothing else: the DLL, each file of
; the pack, the folders it made (the Plugins folder too) when they are empty, the uninstaller and its
; entry. plugin.ini beside the DLL holds the user's settings (and other
; plug-ins'): Glimmerax's section of it goes only when the user says so, and
; never in silent mode.
Section "Uninstall"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "PluginsFolder"
  StrCmp $0 "" plugin_done
  ; A DLL that a player has loaded cannot be deleted: then nothing is removed,
  ; the art and the entry stay with it, and the exit status says so.
  IfFileExists "$0\Glimmerax.dll" 0 dll_gone
  ClearErrors
  Delete "$0\Glimmerax.dll"
  IfErrors 0 dll_gone
  SetErrorLevel 2
  MessageBox MB_OK|MB_ICONSTOP "$0\Glimmerax.dll is in use. Close the player (and any program that has the plug-in loaded), then run the uninstaller again. Nothing was removed." /SD IDOK
  Abort "$0\Glimmerax.dll is in use; nothing was removed."
  dll_gone:
  IfFileExists "$0\plugin.ini" 0 plugin_done
  IfSilent plugin_done
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Remove Glimmerax's settings (its section of $0\plugin.ini) as well?" IDNO plugin_done
  DeleteINISec "$0\plugin.ini" "Glimmerax"
  plugin_done:
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "MadeFolder"
  StrCmp $0 "" +4
  Push $0
  Push $1
  Call un.RemoveMadeFolders

  !include "${PACK_UNINSTALL}"
  Delete "${UNINSTALLER}"
  RMDir "${ART_DIR}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
