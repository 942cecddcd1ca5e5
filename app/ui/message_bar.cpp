/*
 * Callers reach the bar through the free function, which looks up the root view of their widget
 * and hands the message on. Each message overwrites the stored text, colour and duration, then the
 * bar is styled, placed, shown and timed. One single-shot timer serves all messages and ends in
 * the same dismissal that callers can use.
 */
#include "app/ui/message_bar.h"

#include "app/ui/root_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace ui {

MessageBar::MessageBar(QWidget* parent)
    : QFrame(parent)
    , m_label(new QLabel(this))
    , m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("messageBar"));
    setAccessibleName(QStringLiteral("message"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(textFont(type::base));
    setRole(m_label, TextRole::Body);
    setRole(this, QStringLiteral("neutral"));
    layout->addWidget(m_label);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &MessageBar::dismiss);
    hide();
}

void MessageBar::showMessage(const QString& text, const QColor& background, int durationMs) {
    m_background = background;
    m_duration = durationMs;
    m_text = text;
    if (startsWithEmoji(text)) {
        // The colour emoji face also carries digits and a space; with it first for the whole label,
        // "20251215" in a path is drawn as emoji-font digits. Only the leading emoji takes it.
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        // "✅ Saved" splits into "✅" and " Saved": the space stays with the rest, and pre-wrap
        // keeps it from collapsing.
        const QString emoji = space < 0 ? text : text.left(space);
        const QString rest = space < 0 ? QString() : text.mid(space);
        m_label->setTextFormat(Qt::RichText);
        // Both parts go in through one arg() call, so a "%2" inside the message is not taken for a
        // placeholder.
        m_label->setText(QStringLiteral("<span style=\"font-family: 'Noto Color Emoji'\">%1</span>"
                                        "<span style=\"white-space: pre-wrap\">%2</span>")
                             .arg(emoji.toHtmlEscaped(), rest.toHtmlEscaped()));
    } else {
        // An earlier emoji message may have left the label in rich text, which would read this
        // text as markup.
        m_label->setTextFormat(Qt::PlainText);
        m_label->setText(text);
    }
    setAccessibleName(text);
    setRole(this, background == colors::successBar ? QStringLiteral("success")
                  : background == colors::errorBar ? QStringLiteral("error")
                                                   : QStringLiteral("neutral"));
    // The height depends on the wrapped text, so this must follow setText.
    place();
    show();
    raise();
    // Starting a running timer restarts it, so a replacement message gets its full duration.
    m_timer->start(durationMs);
}

void MessageBar::dismiss() {
    m_timer->stop();
    hide();
}

QString MessageBar::text() const {
    // isHidden() reflects the bar's own state, so a message counts even while the window is not
    // shown.
    return isHidden() ? QString() : m_text;
}

void MessageBar::place() {
    if (!parentWidget())
        return;
    const int margin = 12;
    const int width = parentWidget()->width() - 2 * margin;
    // In a parent 400 wide the bar gets 376, and the wrapped height is asked for that width.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry(margin, parentWidget()->height() - height - margin, width, height);
}

void showMessage(const QWidget* from, const QString& text, const QColor& background, int durationMs) {
    // Without a root view the message is dropped silently.
    if (RootView* root = RootView::of(from))
        root->messageBar()->showMessage(text, background, durationMs);
}

} // namespace ui
