; The VRNT Wallet installer for Windows: a per-user install (no administrator rights asked) into
; %LOCALAPPDATA%\Programs\VRNT Wallet, a Start-menu shortcut and an uninstaller that Windows lists
; under the current user's installed programs. Both run without a window when given /S.
;
; The windows_installer target builds it from the staged install tree:
;   makensis -INPUTCHARSET UTF8 -DVRNT_STAGE=<tree> -DVRNT_LISTS=<folder of the two file lists>
;            -DVRNT_OUTFILE=<setup.exe> -DVRNT_ICON=<.ico> [-DVRNT_SILENT] installer.nsi
; The file lists (install_files.nsh, uninstall_files.nsh) name every file of the tree, so the
; uninstaller removes exactly what was installed and leaves anything else in the folder alone.
;
; VRNT_SILENT builds a variant that installs without a window even when started without
; arguments, which is how the wallet's update flow starts a downloaded installer.

Unicode true
; A 64-bit installer for a 64-bit program: it needs no 32-bit layer (WoW64, or wine32 under wine),
; and 32-bit Windows refuses it before it starts.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
; The installer's bytes depend on the files' contents only: no build-time file dates are packed.
SetDateSave off
!ifdef VRNT_SIGN_UNINSTALLER
    ; A release signs the uninstaller as makensis writes it (packaging/windows/sign-inside).
    !uninstfinalize `${VRNT_SIGN_UNINSTALLER} "%1" "%1.signed" && mv -f "%1.signed" "%1"` = 0
!endif

!ifndef VRNT_VERSION
    !define VRNT_VERSION "1.0.0"
!endif
!ifndef VRNT_FILE_VERSION
    !define VRNT_FILE_VERSION "${VRNT_VERSION}.1"
!endif
!define PRODUCT "VRNT Wallet"
!define PUBLISHER "Varnet"
!define PROGRAM "vrnt_wallet.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${VRNT_OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An update installs over the folder the user chose the first time.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VRNT_VERSION}"
!ifdef VRNT_SILENT
    SilentInstall silent
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${VRNT_ICON}"
!define MUI_UNICON "${VRNT_ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!if /FileExists "${VRNT_STAGE}/${PROGRAM}"
    !define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!endif
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "${VRNT_FILE_VERSION}"
VIFileVersion "${VRNT_FILE_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VRNT_FILE_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VRNT_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "© ${PUBLISHER}"

; The wallet that started this installer ends right after the start, but until its process is
; gone Windows keeps its program and module locked. Wait for them to become writable (at most
; 30 s); whatever is still locked then is reported by File itself.
!macro WaitUntilWritable FILE
    ${If} ${FileExists} "${FILE}"
        StrCpy $R9 0
        ${Do}
            ClearErrors
            FileOpen $R8 "${FILE}" a
            ${IfNot} ${Errors}
                FileClose $R8
                ${Break}
            ${EndIf}
            IntOp $R9 $R9 + 1
            ${If} $R9 >= 60
                ${Break}
            ${EndIf}
            Sleep 500
        ${Loop}
    ${EndIf}
!macroend

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "${PRODUCT}" SectionProgram
    SectionIn RO
    !insertmacro WaitUntilWritable "$INSTDIR\${PROGRAM}"
    !insertmacro WaitUntilWritable "$INSTDIR\data\app.so"

    !include "${VRNT_LISTS}/install_files.nsh"

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VRNT_VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The wallet's own data (settings, sealed keys) lives in the user's profile, not here, and stays.
Section "Uninstall"
    !insertmacro WaitUntilWritable "$INSTDIR\${PROGRAM}"
    !insertmacro WaitUntilWritable "$INSTDIR\data\app.so"
    Delete "${SHORTCUT}"
    !include "${VRNT_LISTS}/uninstall_files.nsh"
    Delete "$INSTDIR\${UNINSTALLER}"
    ; Only when empty: a folder the user chose may hold other things.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
