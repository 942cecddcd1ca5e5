#pragma once

#include "app/ui/dialogs.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The offer of a newer version: the two versions, then either the advice with "Позже" and
// "Обновить", or, while the installer downloads, the progress without any action. Tapping
// outside never closes it. It only shows: "Обновить" asks for the download through
// updateRequested(), and whoever runs the download sets the downloading view and the progress
// (the offer view comes back after a failure, so the user can leave). The versions come from the
// update document and are shown as plain text, never as markup.
class UpdateDialog : public ui::Dialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Доступно обновление");
    static inline const QString kLater = QStringLiteral("Позже");
    static inline const QString kUpdate = QStringLiteral("Обновить");
    static inline const QString kDownloading = QStringLiteral("Загрузка обновления...");

    UpdateDialog(const QWidget* from, const QString& current, const QString& offered);

    bool isDownloading() const { return m_downloading; }
    // Switches between the offer view and the downloading view; entering it starts at 0 %.
    void setDownloading(bool downloading);
    double progress() const { return m_progress; }
    void setProgress(double progress);

    // The progress in whole per cent, halves away from zero: 0.456 -> "46%".
    static QString percentText(double progress);

Q_SIGNALS:
    // "Обновить" was pressed in the offer view.
    void updateRequested();

private:
    void render();

    bool m_downloading = false;
    double m_progress = 0;

    QLabel* m_advice;
    QLabel* m_downloadingText;
    QProgressBar* m_bar;
    QLabel* m_percent;
    QPushButton* m_later;
    QPushButton* m_update;
};
