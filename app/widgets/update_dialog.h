#pragma once

#include "app/services/update_service.h"
#include "app/ui/dialogs.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The offer of a newer version: the two versions, then either the advice with "Позже" and
// "Обновить", or, while the installer downloads, the progress without any action. Tapping
// outside never closes it. A failed download brings the offer back, so the user can leave.
class UpdateDialog : public ui::Dialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Доступно обновление");
    static inline const QString kLater = QStringLiteral("Позже");
    static inline const QString kUpdate = QStringLiteral("Обновить");
    static inline const QString kDownloading = QStringLiteral("Загрузка обновления...");

    UpdateDialog(const QWidget* from, UpdateOffer offer);

    bool isDownloading() const { return m_downloading; }
    double progress() const { return m_progress; }
    void setProgress(double progress);

    // The progress in whole per cent, halves away from zero: 0.456 -> "46%".
    static QString percentText(double progress);

private:
    QCoro::Task<void> download();
    void render();

    UpdateOffer m_offer;
    bool m_downloading = false;
    double m_progress = 0;

    QLabel* m_advice;
    QLabel* m_downloadingText;
    QProgressBar* m_bar;
    QLabel* m_percent;
    QPushButton* m_later;
    QPushButton* m_update;
};
