#include "app/ui/secret_clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace ui {

namespace {

// Only a digest of the secret waits for the clearing, not the secret itself.
QByteArray digestOf(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

void clearIfStillHeld(const QByteArray& digest) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && digestOf(clipboard->text()) == digest)
        clipboard->clear();
}

} // namespace

QMimeData* secretMimeData(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(kPasswordManagerHintMime, QByteArrayLiteral("secret"));
    // Each Windows marker is a registered format; the two "Can…" ones hold a DWORD that must be 0.
    const QByteArray zeroDword(4, '\0');
    data->setData(kExcludeFromMonitorsMime, zeroDword);
    data->setData(kNoHistoryMime, zeroDword);
    data->setData(kNoCloudMime, zeroDword);
    return data;
}

void copySecret(const QString& text, int clearAfterMs) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->setMimeData(secretMimeData(text));
    const QByteArray digest = digestOf(text);
    // One owner for both ways of ending: whichever comes first clears, the other finds it gone.
    auto* guard = new QObject(QCoreApplication::instance());
    QTimer::singleShot(clearAfterMs, guard, [guard, digest] {
        clearIfStillHeld(digest);
        guard->deleteLater();
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, guard,
                     [digest] { clearIfStillHeld(digest); });
}

} // namespace ui
