/*
 * Builds the update offer and switches it between two views. The constructor creates the widgets
 * of both views once, in a single column. After that setDownloading and setProgress only store
 * their value and call render, which derives the visible widgets, the bar and the percent text
 * from m_downloading and m_progress. Nothing is downloaded here: a press on the update button
 * leaves as updateRequested, and whoever handles it reports back through the two setters.
 */
#include "app/screens/update_dialog.h"

#include "app/ui/icons.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Material Icons "system_update".
constexpr auto kSystemUpdateIcon = static_cast<ui::Icon>(0xe62a);
// Finer than the whole per cents of the text, so the bar moves between two changes of the number:
// 0.456 sets it to 456 while the text reads 46%.
constexpr int kBarSteps = 1000;

const QString kAdviceFirst = QStringLiteral("Рекомендуем обновить кошелёк до последней версии.");
const QString kAdviceSecond = QStringLiteral("После загрузки запустится установщик.");

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, ui::TextRole role,
                  QWidget* parent) {
    auto* label = new QLabel(parent);
    ui::setRole(label, role);
    // The versions are the update document's text: never read as markup, whatever the
    // application's default for labels is.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(ui::textFont(pixelSize, weight));
    // Set from the text given here only. Code that changes the text later has to set the
    // accessible name as well, as render does for the percent.
    label->setAccessibleName(text);
    return label;
}

QHBoxLayout* versionRow(const QString& name, const QString& value, ui::TextRole valueRole,
                        const char* objectName, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(textLabel(name, 14, QFont::Normal, ui::TextRole::Muted, parent));
    row->addStretch(1);
    QLabel* valueLabel = textLabel(value, 14, QFont::DemiBold, valueRole, parent);
    valueLabel->setObjectName(QLatin1String(objectName));
    // Replaces the bare value that textLabel set, so a screen reader hears which of the two
    // versions it is reading.
    valueLabel->setAccessibleName(name + QStringLiteral(": ") + value);
    row->addWidget(valueLabel);
    return row;
}

} // namespace

UpdateDialog::UpdateDialog(const QWidget* from, const QString& current, const QString& offered)
    : ui::Dialog(from, QString(), /*dismissible=*/false) {
    setObjectName(QStringLiteral("updateDialog"));
    QWidget* content = panel();
    content->setAccessibleName(kTitle);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    QLabel* icon = ui::iconLabel(kSystemUpdateIcon, ui::colors::accent, 26, content);
    icon->setAccessibleName(kTitle);
    titleRow->addWidget(icon);
    QLabel* title = textLabel(kTitle, 19, QFont::DemiBold, ui::TextRole::Body, content);
    title->setObjectName(QStringLiteral("updateTitle"));
    titleRow->addWidget(title, 1);
    body()->addLayout(titleRow);
    body()->addSpacing(6);

    body()->addLayout(
        versionRow(QStringLiteral("Текущая версия"), current, ui::TextRole::Body, "currentVersion", content));
    body()->addLayout(
        versionRow(QStringLiteral("Новая версия"), offered, ui::TextRole::Success, "newVersion", content));
    body()->addSpacing(6);

    m_advice = new QLabel(content);
    m_advice->setObjectName(QStringLiteral("updateAdvice"));
    m_advice->setWordWrap(true);
    // Rich text is needed for the line height. Only the two constant sentences go into the markup,
    // escaped; the version strings must stay in the plain-text labels above.
    m_advice->setTextFormat(Qt::RichText);
    m_advice->setText(QStringLiteral("<p style=\"line-height: 150%\">%1<br>%2</p>")
                          .arg(kAdviceFirst.toHtmlEscaped(), kAdviceSecond.toHtmlEscaped()));
    m_advice->setAccessibleName(kAdviceFirst + QLatin1Char('\n') + kAdviceSecond);
    m_advice->setFont(ui::textFont(ui::type::base));
    ui::setRole(m_advice, ui::TextRole::Soft);
    body()->addWidget(m_advice);

    m_downloadingText = textLabel(kDownloading, 14, QFont::Normal, ui::TextRole::Soft, content);
    m_downloadingText->setObjectName(QStringLiteral("updateDownloading"));
    body()->addWidget(m_downloadingText);

    m_bar = new QProgressBar(content);
    m_bar->setObjectName(QStringLiteral("updateProgress"));
    m_bar->setAccessibleName(kDownloading);
    m_bar->setRange(0, kBarSteps);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    body()->addWidget(m_bar);

    m_percent = textLabel(percentText(0), 13, QFont::Normal, ui::TextRole::Muted, content);
    m_percent->setObjectName(QStringLiteral("updatePercent"));
    m_percent->setAlignment(Qt::AlignHCenter);
    body()->addWidget(m_percent);

    m_later = addAction(kLater, false, ui::colors::textMuted);
    m_update = addButton(kUpdate, ui::colors::accent);
    // The button is hidden during a download, but clicked can still be raised from code, so the
    // state is checked as well. runDownload sets the flag before it first waits, and a second
    // press then does nothing.
    connect(m_update, &QPushButton::clicked, this, [this] {
        if (!m_downloading)
            Q_EMIT updateRequested();
    });
    // Every widget of both views has been added by now; without this call they would all show
    // together until the first setter ran.
    render();
}

void UpdateDialog::setProgress(double progress) {
    m_progress = progress;
    render();
}

QString UpdateDialog::percentText(double progress) {
    return QString::number(std::llround(progress * 100.0)) + QLatin1Char('%');
}

void UpdateDialog::setDownloading(bool downloading) {
    m_downloading = downloading;
    // Reset on entry only, so a retry after a failure starts at 0 instead of at the point where
    // the last attempt stopped. On the way back the old value stays, but its widgets are hidden.
    if (downloading)
        m_progress = 0;
    render();
}

void UpdateDialog::render() {
    // A focused button that is hidden hands focus on by itself; give it to the dialog first, so
    // focus never rests on a widget that is out of view.
    if (m_downloading && (m_update->hasFocus() || m_later->hasFocus()))
        setFocus(Qt::OtherFocusReason);
    m_advice->setVisible(!m_downloading);
    m_downloadingText->setVisible(m_downloading);
    m_bar->setVisible(m_downloading);
    m_percent->setVisible(m_downloading);
    m_later->setVisible(!m_downloading);
    m_update->setVisible(!m_downloading);
    // QProgressBar ignores a value outside its range and would keep its old position, so the
    // fraction is clamped first: 1.02 becomes 1.0 and fills the bar at 1000.
    m_bar->setValue(static_cast<int>(std::lround(std::clamp(m_progress, 0.0, 1.0) * kBarSteps)));
    const QString percent = percentText(m_progress);
    m_percent->setText(percent);
    m_percent->setAccessibleName(percent);
}
