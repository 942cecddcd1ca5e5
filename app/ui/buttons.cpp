/*
 * Builds the main button and the flat text button; the main one keeps its label apart from the
 * text on show, so the text can be blanked while busy and put back afterwards.
 */
#include "app/ui/buttons.h"

#include "app/ui/progress_circle.h"
#include "app/ui/theme.h"

namespace ui {

PrimaryButton::PrimaryButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_spinner(new ProgressCircle(20, 2, colors::onAccent, this))
    , m_label(text) {
    setObjectName(QStringLiteral("primary"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kButtonHeight);
    setAccessibleName(text);
    m_spinner->hide();
}

// While busy only the stored label and the accessible name change; setBusy(false) then shows the
// new text.
void PrimaryButton::setLabel(const QString& text) {
    m_label = text;
    setAccessibleName(text);
    if (!m_busy)
        setText(text);
}

void PrimaryButton::setBusy(bool busy) {
    m_busy = busy;
    // Leaving the busy state enables the button even if it was disabled before.
    setEnabled(!busy);
    setText(busy ? QString() : m_label);
    m_spinner->setVisible(busy);
}

void PrimaryButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    // The spinner is in no layout, so it is centred by hand on each resize.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

QPushButton* textButton(const QString& text, QWidget* parent, const QColor& color) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("color: %1;").arg(css(color)));
    button->setAccessibleName(text);
    return button;
}

} // namespace ui
