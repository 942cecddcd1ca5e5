#include "app/screens/update_flow.h"

#include "app/platform/installer_folder.h"
#include "app/platform/log.h"
#include "app/platform/work_pool.h"
#include "app/screens/screen_lifetime.h"
#include "app/screens/update_dialog.h"
#include "app/services/superseded_installers.h"
#include "app/ui/detach.h"
#include "app/ui/message_bar.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace {

// The dialog's "Обновить": the downloading view with its progress, and the offer back when the
// installer was not started. A function of its own, not a lambda: its arguments must outlive
// every suspension.
QCoro::Task<void> runDownload(QPointer<UpdateDialog> dialog, QString url, QString offered) {
    if (!dialog)
        co_return;
    dialog->setDownloading(true);
    UpdateService::ProgressAction progress = [dialog](double value) {
        if (dialog)
            dialog->setProgress(value);
    };
    const bool started = co_await UpdateFlow::downloadAndInstall(dialog, std::move(url), std::move(progress),
                                                                 std::move(offered));
    // The program is ending, or the dialog went with its screen.
    if (started || !dialog)
        co_return;
    dialog->setDownloading(false);
}

} // namespace

QCoro::Task<void> UpdateFlow::showUpdateDialog(QWidget* context, UpdateOffer offer) {
    auto* dialog = new UpdateDialog(context, offer.current, offer.version);
    QObject::connect(dialog, &UpdateDialog::updateRequested, dialog,
                     [dialog, url = offer.downloadUrl, version = offer.version] {
                         ui::detach(runDownload(dialog, url, version), "the installer download");
                     });
    co_await dialog->exec();
}

QCoro::Task<bool> UpdateFlow::downloadAndInstall(QWidget* context, QString url,
                                                 UpdateService::ProgressAction progress, QString offered) {
    QPointer<QWidget> shown = context;
    const InstallOutcome outcome =
        co_await UpdateService::downloadAndInstall(std::move(url), std::move(progress), std::move(offered));
    if (outcome.started)
        co_return true;
    if (shown && shown->isVisible())
        ui::showError(shown, kErrorPrefix + outcome.error, kErrorDurationMs);
    co_return false;
}

QCoro::Task<void> checkForUpdateAndOffer(QWidget* home) {
    QPointer<QWidget> self = home;
    // This version has started: the installers that brought it, and earlier ones, can go. Off the
    // window's thread, not waited for.
    (void)QtConcurrent::run(WorkPool::instance(), [folder = InstallerFolder::path()] {
        updates::removeSupersededInstallers(folder);
    });
    qCInfo(lcWallet).noquote() << QStringLiteral("🔄 Проверка обновлений...");
    const std::optional<UpdateOffer> offer = co_await UpdateService::checkForUpdate();
    qCInfo(lcWallet).noquote() << QStringLiteral("🔄 Результат: ") +
                                      (offer ? offer->toString() : QStringLiteral("null"));
    if (!offer || !screenIsShown(self))
        co_return;
    co_await UpdateFlow::showUpdateDialog(self, *offer);
}
