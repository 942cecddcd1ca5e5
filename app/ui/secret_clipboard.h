#pragma once

#include <QString>

class QMimeData;

namespace ui {

// How long a secret stays on the clipboard: long enough to paste it into a password manager.
inline constexpr int kSecretClipboardMs = 60000;

// The MIME formats that keep a copied text out of clipboard history: Windows' clipboard history
// (Win+V) and its cloud sync skip data that carries the three registered formats, clipboard
// monitors the first of them; KDE's Klipper and other Linux clipboard managers skip data with the
// password manager hint.
inline const QString kPasswordManagerHintMime = QStringLiteral("x-kde-passwordManagerHint");
inline const QString kExcludeFromMonitorsMime =
    QStringLiteral("application/x-qt-windows-mime;value=\"ExcludeClipboardContentFromMonitorProcessing\"");
inline const QString kNoHistoryMime =
    QStringLiteral("application/x-qt-windows-mime;value=\"CanIncludeInClipboardHistory\"");
inline const QString kNoCloudMime =
    QStringLiteral("application/x-qt-windows-mime;value=\"CanUploadToCloudClipboard\"");

// The clipboard data of a secret: its text and the markers above.
QMimeData* secretMimeData(const QString& text);

// Puts a secret (a recovery phrase, a key) on the clipboard with the markers, and takes it off again
// after clearAfterMs, or when the program ends, if the clipboard still holds it then. Something the
// user copied meanwhile is left alone.
void copySecret(const QString& text, int clearAfterMs = kSecretClipboardMs);

} // namespace ui
