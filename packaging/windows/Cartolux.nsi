; The Windows installer of Cartolux, built on any system with makensis:
;   makensis -DVERSION=1.0.0+abc1234 -DVERSION_NUMBERS=1.0.0 -DSTAGE=DIR -DOUTFILE=Setup.exe Cartolux.nsi
; DIR holds Cartolux.exe, cartolux-cli.exe, Cartolux.ico, README.txt and LICENSES.txt.
; Per user (the default) or per machine (/AllUsers, or the page's choice);
; the Start menu entry; cartolux-cli on the PATH when asked (the section, or
; /PATH in a silent install); the folder of /D=, silent or not, in either
; mode. The uninstaller removes all of it again.

; The programs are 64-bit, and so is the installer (it runs where they run).
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef VERSION | VERSION_NUMBERS | STAGE | OUTFILE
  !error "give -DVERSION=..., -DVERSION_NUMBERS=1.2.3, -DSTAGE=... and -DOUTFILE=..."
!endif

!define PRODUCT "Cartolux"
!define APP_KEY "Software\Cartolux"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Cartolux"
!define USER_ENVIRONMENT "Environment"
!define MACHINE_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${APP_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${APP_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
; Each choice of mode sets the mode's own folder; this puts back the one asked for.
!define MULTIUSER_INSTALLMODE_FUNCTION KeepAskedFolder
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include WinMessages.nsh
!include x64.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION_NUMBERS}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=1033 "LegalCopyright" "the Cartolux developers"

!define MUI_ICON "${STAGE}\Cartolux.ico"
!define MUI_UNICON "${STAGE}\Cartolux.ico"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSES.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\Cartolux.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The PATH value of the install mode's environment: the user's own, or the machine's.
!macro EnvironmentKey KEY_VAR
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy ${KEY_VAR} "${MACHINE_ENVIRONMENT}"
  ${Else}
    StrCpy ${KEY_VAR} "${USER_ENVIRONMENT}"
  ${EndIf}
!macroend

Section "Cartolux (the window program and the command line)" SectionPrograms
  SectionIn RO
  SetOutPath "$INSTDIR\bin"
  File "${STAGE}\Cartolux.exe"
  File "${STAGE}\cartolux-cli.exe"
  SetOutPath "$INSTDIR"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSES.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Cartolux.lnk" "$INSTDIR\bin\Cartolux.exe"

  WriteRegStr SHCTX "${APP_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr SHCTX "${APP_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "the Cartolux developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\Cartolux.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Put cartolux-cli on the PATH" SectionPath
  Var /GLOBAL pathKey
  !insertmacro EnvironmentKey $pathKey
  ReadRegStr $0 SHCTX "$pathKey" "Path"
  ; A PATH longer than NSIS can hold would come back cut short: leave it alone.
  StrLen $1 $0
  ${If} $1 >= ${NSIS_MAX_STRLEN}
    DetailPrint "The PATH is too long to change; add $INSTDIR\bin to it by hand."
    Return
  ${EndIf}
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR\bin"
  ${Else}
    ${WordAdd} "$0" ";" "+$INSTDIR\bin" $0
  ${EndIf}
  WriteRegExpandStr SHCTX "$pathKey" "Path" "$0"
  WriteRegStr SHCTX "${APP_KEY}" "PathEntry" "$INSTDIR\bin"
  SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=2000
SectionEnd

; /D= is in $INSTDIR before .onInit runs, and nothing else is (there is no
; InstallDir): kept here, as the folder of every mode.
Var askedFolder

Function KeepAskedFolder
  ${If} $askedFolder != ""
    StrCpy $INSTDIR $askedFolder
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $askedFolder $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} "$0" "/PATH" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SectionPath} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Uninstall"
  ; The PATH entry that this installation added, and nothing else of the PATH.
  ReadRegStr $1 SHCTX "${APP_KEY}" "PathEntry"
  ${If} $1 != ""
    !insertmacro EnvironmentKey $pathKey
    ReadRegStr $0 SHCTX "$pathKey" "Path"
    StrLen $2 $0
    ${If} $2 < ${NSIS_MAX_STRLEN}
      ${un.WordAdd} "$0" ";" "-$1" $0
      ${If} $0 == ""
        DeleteRegValue SHCTX "$pathKey" "Path"
      ${Else}
        WriteRegExpandStr SHCTX "$pathKey" "Path" "$0"
      ${EndIf}
      SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=2000
    ${EndIf}
  ${EndIf}

  Delete "$SMPROGRAMS\Cartolux.lnk"
  Delete "$INSTDIR\bin\Cartolux.exe"
  Delete "$INSTDIR\bin\cartolux-cli.exe"
  RMDir "$INSTDIR\bin"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSES.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "${APP_KEY}"
SectionEnd
