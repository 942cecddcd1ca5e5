#include "app/varnet_app.h"

#include "platform_win/process.h"

void VarnetApp::warmUpPowerShell() {
    // powershell -Command "echo ready"; output and exit are ignored.
    platform_win::StartDetached(platform_win::PowerShellReadyCommand());
}

void VarnetApp::playCloseSound() {
    // powershell -Command "[System.Media.SystemSounds]::Asterisk.Play()", not waited for.
    platform_win::StartDetached(platform_win::PowerShellAsteriskCommand());
}
