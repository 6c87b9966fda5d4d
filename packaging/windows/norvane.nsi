; The Windows installer of Norvane, 64-bit. scripts/windows/build.sh makes it:
;   makensis -DVERSION=... -DPROGRAM_FOLDER=... -DFILE_LIST=... -DICON=... -DOUTPUT=... norvane.nsi
; PROGRAM_FOLDER is the installed program folder; FILE_LIST names its files
; (files.nsh: the uninstaller removes just those, so that nothing else in the
; folder is lost); /S installs and uninstalls silently.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include StrFunc.nsh
!include WinMessages.nsh
!include x64.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Norvane"
!define ENVIRONMENT_KEY "Environment"

Name "Norvane"
OutFile "${OUTPUT}"
InstallDir "$PROGRAMFILES64\Norvane"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Norvane ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Polish"

${StrStr}
${UnStrRep}

; Leaves the user's Path as it is read into $0, and sets $1 to 1, when it can
; be read whole: absent (then $0 is empty) or shorter than NSIS's strings.
; A longer one would come back cut short, and writing it back would lose the
; rest, so the program's folder is then neither added nor removed.
!macro READ_USER_PATH
  StrCpy $1 0
  ClearErrors
  ReadRegStr $0 HKCU "${ENVIRONMENT_KEY}" "Path"
  ${IfNot} ${Errors}
    StrLen $2 $0
    ${If} $2 < 1000
      StrCpy $1 1
    ${EndIf}
  ${Else}
    StrCpy $0 ""
    StrCpy $1 1
    StrCpy $2 0
    ${Do}
      EnumRegValue $3 HKCU "${ENVIRONMENT_KEY}" $2
      ${If} $3 == ""
        ${Break}
      ${EndIf}
      ${If} $3 == "Path"
        StrCpy $1 0
        ${Break}
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
  ${EndIf}
!macroend

!macro ANNOUNCE_ENVIRONMENT
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Norvane działa tylko w 64-bitowym systemie Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Norvane"
  SetOutPath "$INSTDIR"
  File /r "${PROGRAM_FOLDER}\*.*"
  ; Tells the program that it is the installed one: its settings and session
  ; log then live in the user's %LOCALAPPDATA%\Norvane.
  FileOpen $0 "$INSTDIR\installed" w
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\Norvane.lnk" "$INSTDIR\norvane.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Norvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\norvane.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; "norvane" typed in cmd.exe or PowerShell finds norvane.com.
  !insertmacro READ_USER_PATH
  ${If} $1 == 1
    ${StrStr} $2 ";$0;" ";$INSTDIR;"
    ${If} $2 == ""
      ${If} $0 == ""
        StrCpy $0 "$INSTDIR"
      ${Else}
        StrCpy $0 "$0;$INSTDIR"
      ${EndIf}
      WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $0
      !insertmacro ANNOUNCE_ENVIRONMENT
    ${EndIf}
  ${Else}
    DetailPrint "Ścieżka PATH jest zbyt długa: dopisz do niej $INSTDIR samodzielnie."
  ${EndIf}
SectionEnd

; The program's own files go; the user's settings and session log in
; %LOCALAPPDATA%\Norvane and the working folders stay.
Section "Uninstall"
  !include "${FILE_LIST}"
  Delete "$INSTDIR\installed"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\Norvane.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  !insertmacro READ_USER_PATH
  ${If} $1 == 1
  ${AndIf} $0 != ""
    ${UnStrRep} $2 ";$0;" ";$INSTDIR;" ";"
    StrCpy $2 $2 "" 1
    StrCpy $2 $2 -1
    ${If} $2 != $0
      ${If} $2 == ""
        DeleteRegValue HKCU "${ENVIRONMENT_KEY}" "Path"
      ${Else}
        WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $2
      ${EndIf}
      !insertmacro ANNOUNCE_ENVIRONMENT
    ${EndIf}
  ${EndIf}
SectionEnd
