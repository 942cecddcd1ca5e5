# Shows a desktop notification with the given title and message.
#
# Started by VRNT Wallet as:
#   powershell -WindowStyle Hidden -ExecutionPolicy Bypass -NonInteractive -NoProfile
#              -File tray_notify.ps1 -title <title> -message <message>
#
# A Windows toast is tried first; where the toast API is missing (older Windows, Server Core,
# policies) a balloon tip of a short-lived notification-area icon is shown instead. Any failure
# ends the script quietly: the wallet never waits for it and the user loses nothing but the hint.
# This file is kept ASCII-only so that Windows PowerShell reads it correctly without a BOM; the
# texts arrive as arguments.

param(
    [string]$title = "VRNT Wallet",
    [string]$message = ""
)

$ErrorActionPreference = "Stop"

function Show-Toast([string]$toastTitle, [string]$toastMessage) {
    [void][Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, ContentType = WindowsRuntime]
    [void][Windows.Data.Xml.Dom.XmlDocument, Windows.Data.Xml.Dom.XmlDocument, ContentType = WindowsRuntime]

    $template = [Windows.UI.Notifications.ToastTemplateType]::ToastText02
    $xml = [Windows.UI.Notifications.ToastNotificationManager]::GetTemplateContent($template)
    $texts = $xml.GetElementsByTagName("text")
    [void]$texts.Item(0).AppendChild($xml.CreateTextNode($toastTitle))
    [void]$texts.Item(1).AppendChild($xml.CreateTextNode($toastMessage))

    $toast = [Windows.UI.Notifications.ToastNotification]::new($xml)
    # Windows PowerShell's own application ID: registered on every system that has it, so the
    # toast needs no shortcut or registration of the wallet's own.
    $appId = "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\WindowsPowerShell\v1.0\powershell.exe"
    [Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier($appId).Show($toast)
}

function Show-Balloon([string]$balloonTitle, [string]$balloonMessage) {
    Add-Type -AssemblyName System.Windows.Forms
    Add-Type -AssemblyName System.Drawing

    $icon = New-Object System.Windows.Forms.NotifyIcon
    try {
        $icon.Icon = [System.Drawing.SystemIcons]::Information
        $icon.BalloonTipIcon = [System.Windows.Forms.ToolTipIcon]::Info
        $icon.BalloonTipTitle = $balloonTitle
        $icon.BalloonTipText = $balloonMessage
        $icon.Visible = $true
        $icon.ShowBalloonTip(5000)
        # The balloon belongs to this process's icon; keep both alive while it is on screen.
        Start-Sleep -Seconds 6
    }
    finally {
        $icon.Dispose()
    }
}

try {
    Show-Toast $title $message
}
catch {
    try {
        Show-Balloon $title $message
    }
    catch {
        exit 0
    }
}
exit 0
