/*
 * Makes ready-styled widgets and a rate text for callers to place in their own layouts. The card
 * runs its stored action straight from its mouse and key handlers, without a signal, and the
 * scroll area takes over the content it is given.
 */
#include "app/screens/exchange/exchange_parts.h"

#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>

namespace exchange {

QLabel* irreversibleNote() {
    auto* note = new QLabel(
        QStringLiteral("USDT будут отправлены в реальную сеть TRON. Операцию невозможно отменить."));
    note->setWordWrap(true);
    note->setFont(ui::textFont(ui::type::small));
    ui::setRole(note, ui::TextRole::Muted);
    return note;
}

QString rateText() {
    return QStringLiteral("1 USDT = ") + QString::number(kVrntPerUsdt, 'f', 0) + QStringLiteral(" VRNT");
}

// The action must not be empty, since calling an empty std::function throws. Strong focus lets
// both Tab and a click reach the card; without focus it would get no key events.
ClickableCard::ClickableCard(QWidget* parent, std::function<void()> action)
    : ui::Card(parent, ui::colors::surface, ui::colors::border, 1, 12)
    , m_action(std::move(action)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ClickableCard::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release and only inside the card, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_action();
}

void ClickableCard::keyPressEvent(QKeyEvent* event) {
    // Keyboard users reach the box by Tab and copy with Enter or Space, as with a button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        m_action();
    else
        ui::Card::keyPressEvent(event);
}

QScrollArea* scrollBody(QWidget* parent, QWidget* content) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the fields and buttons, and the page follows
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Replaces any object name the content had. The selector by name keeps the transparent
    // background from spreading to the widgets inside.
    content->setObjectName(QStringLiteral("exchangeContent"));
    content->setStyleSheet(QStringLiteral("QWidget#exchangeContent { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}

} // namespace exchange
