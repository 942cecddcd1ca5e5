#pragma once

#include "app/services/update_service.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

// What the user sees of an update: the update dialog over the current screen, the progress of the
// download in it, and a failure on the message bar. UpdateService does the work and reports
// back; this is the only place that turns its results into widgets.
class UpdateFlow {
public:
    static inline const QString kErrorPrefix = QStringLiteral("❌ Ошибка загрузки: ");
    static constexpr int kErrorDurationMs = 4000;

    // Shows the update dialog for `offer` over `context` (not dismissible by tapping outside) and
    // completes when it closes. "Обновить" runs downloadAndInstall with the dialog's progress.
    static QCoro::Task<void> showUpdateDialog(QWidget* context, UpdateOffer offer);

    // UpdateService::downloadAndInstall; on failure the message kErrorPrefix + reason goes to the
    // window of `context` while `context` is still shown. True when the installer was started.
    static QCoro::Task<bool> downloadAndInstall(QWidget* context, QString url,
                                                UpdateService::ProgressAction progress, QString offered);
};

// The part of the home screen's update check that follows its delay: ask for update information
// and, when a newer version is offered and `home` is still shown, open the update dialog over it.
// Both steps leave a diagnostic line on standard error.
QCoro::Task<void> checkForUpdateAndOffer(QWidget* home);
