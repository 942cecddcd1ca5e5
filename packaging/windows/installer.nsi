; The VRNT Wallet installer for Windows: a per-user install (no administrator rights asked) into
; %LOCALAPPDATA%\Programs\VRNT Wallet, a Start-menu shortcut and an uninstaller that Windows lists
; under the current user's installed programs. Both run without a window when given /S.
;
; The windows_installer target builds it from the staged install tree:
;   makensis -INPUTCHARSET UTF8 -DVRNT_STAGE=<tree> -DVRNT_LISTS=<folder of the two file lists>
;            -DVRNT_OUTFILE=<setup.exe> -DVRNT_ICON=<.ico> [-DVRNT_SILENT] installer.nsi
; The file lists (install_files.nsh, uninstall_files.nsh, installed_files.nsh) name every file of
; the tree, so the uninstaller removes exactly what was installed and leaves anything else in the
; folder alone.
;
; VRNT_SILENT builds a variant that installs without a window even when started without
; arguments, which is how the wallet's update flow starts a downloaded installer.
;
; A wallet that is running (in the notification area, its usual state) holds the program and its
; module open. Before anything is copied or removed, the installer and the uninstaller ask every
; running wallet of this session to quit, as the tray menu's "Закрыть кошелёк" ends it, and wait
; a bounded time. A wallet that stays: a message (a non-zero exit code with /S), nothing changed.
; After an install that ended a running wallet, the new program is started again; the update
; variant (VRNT_SILENT) always starts it, as the shipping installer's finish page does by default.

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
; How a running wallet is found and asked to quit: its host window's class
; (platform_win::Win32Window::ClassName()), its single-instance mutex (host/main_win.cpp:
; Local\VRNT-Wallet-<VRNT_INSTANCE_NAME, or "default">) and the registered window message it
; quits on (engine::win::kQuitMessage in engine/engine_abi_win.h).
!define WALLET_WINDOW_CLASS "VRNT_WALLET_WINDOW"
!define WALLET_MUTEX_PREFIX "Local\VRNT-Wallet-"
!define WALLET_QUIT_MESSAGE "VRNT_WALLET_QUIT"
; How long a wallet gets to quit, in 250 ms steps: 15 s.
!define WALLET_QUIT_STEPS 60

Name "${PRODUCT}"
OutFile "${VRNT_OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; An update installs over the folder the user chose the first time.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VRNT_VERSION}"
!ifdef VRNT_SILENT
    SilentInstall silent
!endif
; A file that cannot be written stops the install (Retry or Abort): skipping it would leave the
; old program beside the new data.
AllowSkipFiles off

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

Var WalletEnded ; 1 once this run has ended a running wallet

; The installer's and the uninstaller's copies of each function (NSIS keeps the two apart).
!macro WalletFunctions UN
; $0 := 1 when a wallet runs in this session (its window exists or its mutex is held), else 0.
Function ${UN}WalletRunning
    Push $1
    Push $2
    StrCpy $0 0
    System::Call 'user32::FindWindowExW(p 0, p 0, w "${WALLET_WINDOW_CLASS}", p 0) p .r1'
    ${If} $1 != 0
        StrCpy $0 1
    ${Else}
        ReadEnvStr $2 VRNT_INSTANCE_NAME
        StrLen $1 $2
        ${If} $1 == 0
        ${OrIf} $1 > 127
            StrCpy $2 "default"
        ${EndIf}
        ; SYNCHRONIZE access: enough to learn that it exists.
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${WALLET_MUTEX_PREFIX}$2") p .r1'
        ${If} $1 != 0
            System::Call 'kernel32::CloseHandle(p r1)'
            StrCpy $0 1
        ${EndIf}
    ${EndIf}
    Pop $2
    Pop $1
FunctionEnd

; Asks every running wallet to quit and waits until none runs. $0 := 1 when none runs (any more),
; 0 when one was still running at the end of the wait. WalletEnded := 1 when one was ended.
Function ${UN}EndRunningWallet
    Push $1
    Push $2
    Push $3
    Call ${UN}WalletRunning
    ${If} $0 == 1
        DetailPrint "Закрытие запущенного ${PRODUCT}..."
        System::Call 'user32::RegisterWindowMessageW(w "${WALLET_QUIT_MESSAGE}") i .r2'
        StrCpy $3 0
        ${Do}
            ; Asked again every second: a wallet that was still starting has its window by then.
            IntOp $1 $3 % 4
            ${If} $1 == 0
                StrCpy $1 0
                ${Do}
                    System::Call 'user32::FindWindowExW(p 0, p r1, w "${WALLET_WINDOW_CLASS}", p 0) p .r1'
                    ${If} $1 == 0
                        ${Break}
                    ${EndIf}
                    System::Call 'user32::PostMessageW(p r1, i r2, p 0, p 0)'
                ${Loop}
            ${EndIf}
            Sleep 250
            IntOp $3 $3 + 1
            Call ${UN}WalletRunning
            ${If} $0 == 0
                StrCpy $WalletEnded 1
                ${Break}
            ${EndIf}
        ${LoopUntil} $3 >= ${WALLET_QUIT_STEPS}
    ${EndIf}
    ; $0 is 1 while a wallet runs: turned round into "none runs".
    IntOp $0 $0 ^ 1
    Pop $3
    Pop $2
    Pop $1
FunctionEnd

; $0 := 1 when the file is missing or can be opened for writing within 30 s. Windows keeps a
; program and its module locked until the process has gone, a moment after its window.
Function ${UN}WaitUntilWritable
    Exch $R9 ; the file
    Push $R8
    Push $R7
    StrCpy $0 1
    ${If} ${FileExists} $R9
        StrCpy $R7 0
        ${Do}
            ClearErrors
            FileOpen $R8 $R9 a
            ${IfNot} ${Errors}
                FileClose $R8
                ${Break}
            ${EndIf}
            IntOp $R7 $R7 + 1
            ${If} $R7 >= 60
                StrCpy $0 0
                ${Break}
            ${EndIf}
            Sleep 500
        ${Loop}
    ${EndIf}
    Pop $R7
    Pop $R8
    Pop $R9
FunctionEnd

!macroend

; Ends a running wallet and waits for its files; on failure says why (with /S only the exit code 2
; does) and stops before anything was changed. "Повтор" tries again.
!macro EnsureWalletEnded UN WHAT
    ensure_wallet_ended:
    Call ${UN}EndRunningWallet
    ${If} $0 == 1
        Push "$INSTDIR\${PROGRAM}"
        Call ${UN}WaitUntilWritable
    ${EndIf}
    ${If} $0 == 1
        Push "$INSTDIR\data\app.so"
        Call ${UN}WaitUntilWritable
    ${EndIf}
    ${If} $0 == 0
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "${PRODUCT} всё ещё работает и не закрылся.$\r$\n$\r$\nЗакройте кошелёк: значок в области уведомлений → «Закрыть кошелёк». Затем нажмите «Повтор».$\r$\n$\r$\n${WHAT} не начато, ничего не изменено." \
            /SD IDCANCEL IDRETRY ensure_wallet_ended
        DetailPrint "${PRODUCT} не закрылся: ${WHAT} не начато."
        SetErrorLevel 2
        Abort
    ${EndIf}
!macroend

;  ${VRNT_INSTALLED_FILE} for each file of the tree, as the two macros below make it.
; $R7 := the file when it exists but cannot be opened for writing (another program holds it).
!macro FileInUse FILE
    ${If} ${FileExists} "${FILE}"
        ClearErrors
        FileOpen $R8 "${FILE}" a
        ${If} ${Errors}
            StrCpy $R7 "${FILE}"
        ${Else}
            FileClose $R8
        ${EndIf}
    ${EndIf}
!macroend
; $R7 := the file when it is still there.
!macro FileLeft FILE
    ${If} ${FileExists} "${FILE}"
        StrCpy $R7 "${FILE}"
    ${EndIf}
!macroend

; After the wallet: a file of the tree that another program holds stops the run before anything is
; changed, with a message (with /S the exit code 2).
!macro EnsureFilesFree WHAT
    files_free:
    StrCpy $R7 ""
    !define VRNT_INSTALLED_FILE "!insertmacro FileInUse"
    !include "${VRNT_LISTS}/installed_files.nsh"
    !undef VRNT_INSTALLED_FILE
    ${If} $R7 != ""
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "Файл занят другой программой:$\r$\n$R7$\r$\n$\r$\nЗакройте её и нажмите «Повтор».$\r$\n$\r$\n${WHAT} не начато, ничего не изменено." \
            /SD IDCANCEL IDRETRY files_free
        DetailPrint "Файл занят: $R7. ${WHAT} не начато."
        SetErrorLevel 2
        Abort
    ${EndIf}
!macroend

!insertmacro WalletFunctions ""
!insertmacro WalletFunctions "un."

; A per-user install never goes under Program Files: that folder is the machine's, writable by
; administrators only, and an update run with the user's rights could not replace the program there.
; $0 := 1 when $INSTDIR is the folder $R1 or lies inside it (letter case aside).
Function InstDirUnder
    StrLen $R2 $R1
    ${If} $R2 == 0
        Return
    ${EndIf}
    StrCpy $R3 $INSTDIR $R2
    ${If} $R3 == $R1
        StrCpy $R4 $INSTDIR 1 $R2
        ${If} $R4 == ""
        ${OrIf} $R4 == "\"
            StrCpy $0 1
        ${EndIf}
    ${EndIf}
FunctionEnd

; $0 := 1 when $INSTDIR lies in one of the Program Files folders.
Function InstDirInProgramFiles
    StrCpy $0 0
    StrCpy $R1 $PROGRAMFILES64
    Call InstDirUnder
    StrCpy $R1 $PROGRAMFILES32
    Call InstDirUnder
    ; A 64-bit installer is not always told the 32-bit folder by that name (wine gives the 64-bit one).
    ReadEnvStr $R1 "ProgramFiles(x86)"
    Call InstDirUnder
FunctionEnd

; The directory page's "Далее" stays off for such a folder.
Function .onVerifyInstDir
    Call InstDirInProgramFiles
    ${If} $0 == 1
        Abort
    ${EndIf}
FunctionEnd

Function .onInit
    SetShellVarContext current
    StrCpy $WalletEnded 0
FunctionEnd

Function un.onInit
    SetShellVarContext current
    StrCpy $WalletEnded 0
FunctionEnd

!if /FileExists "${VRNT_STAGE}/${PROGRAM}"
; The wallet comes back as the user left it: started again when this install ended it, and always
; after the update variant, standing in for the finish page's "run" box, which is ticked.
Function .onInstSuccess
    !ifndef VRNT_SILENT
        ${IfNot} ${Silent}
            Return ; the finish page asks
        ${EndIf}
        ${If} $WalletEnded != 1
            Return
        ${EndIf}
    !endif
    Exec '"$INSTDIR\${PROGRAM}"'
FunctionEnd
!endif

Section "${PRODUCT}" SectionProgram
    SectionIn RO
    ; A folder given with /D= passes no directory page.
    Call InstDirInProgramFiles
    ${If} $0 == 1
        MessageBox MB_OK|MB_ICONEXCLAMATION \
            "Папка «$INSTDIR» общая для всех пользователей компьютера.$\r$\n$\r$\n${PRODUCT} устанавливается для одного пользователя: выберите папку в своём профиле. Ничего не изменено." \
            /SD IDOK
        DetailPrint "Папка в Program Files: установка не начата."
        SetErrorLevel 2
        Abort
    ${EndIf}
    ; Checked before the first file is touched: a wallet that stays leaves the old install whole.
    !insertmacro EnsureWalletEnded "" "Установка"
    !insertmacro EnsureFilesFree "Установка"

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
; The uninstall entry, the shortcut and the uninstaller go only once every installed file has gone,
; so that an uninstall stopped half-way can be run again from the same entry.
Section "Uninstall"
    !insertmacro EnsureWalletEnded "un." "Удаление"
    !insertmacro EnsureFilesFree "Удаление"

    !include "${VRNT_LISTS}/uninstall_files.nsh"
    StrCpy $R7 ""
    !define VRNT_INSTALLED_FILE "!insertmacro FileLeft"
    !include "${VRNT_LISTS}/installed_files.nsh"
    !undef VRNT_INSTALLED_FILE
    ${If} $R7 != ""
        MessageBox MB_OK|MB_ICONEXCLAMATION \
            "Не удалось удалить файл:$\r$\n$R7$\r$\n$\r$\nЗакройте программы, которые его используют, и запустите удаление снова: запись об установке ${PRODUCT} оставлена." \
            /SD IDOK
        DetailPrint "Не удалось удалить $R7: запись об установке оставлена."
        SetErrorLevel 2
        Abort
    ${EndIf}

    Delete "${SHORTCUT}"
    Delete "$INSTDIR\${UNINSTALLER}"
    ; Only when empty: a folder the user chose may hold other things.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
