#include "app/ui/dialogs.h"

#include "app/ui/message_bar.h"
#include "app/ui/navigator.h"
#include "app/ui/root_view.h"
#include "app/ui/theme.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

QWidget* hostFor(const QWidget* from) {
    if (RootView* root = RootView::of(from))
        return root;
    return from ? const_cast<QWidget*>(from)->window() : nullptr;
}

// The screen of a navigator that `from` belongs to.
QWidget* screenOf(const QWidget* from) {
    for (const QWidget* w = from; w; w = w->parentWidget()) {
        if (qobject_cast<Navigator*>(w->parentWidget()))
            return const_cast<QWidget*>(w);
    }
    return nullptr;
}

// Marks the widgets a dialog disabled, so that only those are enabled again and a control the
// screen disabled on purpose stays disabled.
const char* const kBlockedProperty = "ui_blockedByDialog";

// Everything in the host except the dialog on top is disabled while that dialog is open: the screen
// below (and any dialog under the top one) then takes no focus, no key, no click and no wheel, and
// the accessibility actions of its controls do nothing, since Qt refuses them on disabled widgets.
// Computed from scratch after every change, so dialogs that close out of order still leave the
// right state behind. The message bar only shows text and stays as it is.
void updateModality(QWidget* host) {
    if (!host)
        return;
    Dialog* top = Dialog::topmost(host);
    const auto children = host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (qobject_cast<MessageBar*>(child))
            continue;
        const bool block = top && child != top;
        const bool blocked = child->property(kBlockedProperty).toBool();
        if (block && !blocked && child->isEnabled()) {
            child->setProperty(kBlockedProperty, true);
            child->setEnabled(false);
        } else if (!block && blocked) {
            child->setProperty(kBlockedProperty, QVariant());
            child->setEnabled(true);
        }
    }
}

} // namespace

Dialog::Dialog(const QWidget* from, const QString& title, bool dismissible)
    : QWidget(hostFor(from))
    , m_panel(new QWidget(this))
    , m_title(new QLabel(title, m_panel))
    , m_body(new QVBoxLayout)
    , m_actions(new QHBoxLayout)
    , m_dismissible(dismissible)
    , m_screen(screenOf(from)) {
    setObjectName(QStringLiteral("dialogOverlay"));
    setProperty("ui_overlay", true);
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("dialogPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setAccessibleName(title);
    m_panel->installEventFilter(this);

    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(24, 22, 24, 12);
    layout->setSpacing(14);
    m_title->setFont(textFont(type::dialogTitle, QFont::DemiBold));
    m_title->setWordWrap(true);
    setRole(m_title, TextRole::Body);
    m_title->setVisible(!title.isEmpty());
    preferEmojiFont(m_title, title);
    layout->addWidget(m_title);
    m_body->setSpacing(10);
    layout->addLayout(m_body);
    m_actions->addStretch(1);
    m_actions->setSpacing(4);
    layout->addLayout(m_actions);
    hide();
}

void Dialog::setTitleColor(const QColor& color) {
    m_title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
}

void Dialog::setTitleCentered(bool centered) {
    m_title->setAlignment(centered ? Qt::AlignHCenter : Qt::AlignLeft);
}

QPushButton* Dialog::addButton(const QString& text, const QColor& color) {
    auto* button = new QPushButton(text, m_panel);
    button->setObjectName(QStringLiteral("text"));
    button->setStyleSheet(QStringLiteral("color: %1;").arg(css(color)));
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    m_actions->addWidget(button);
    return button;
}

QPushButton* Dialog::addAction(const QString& text, const QVariant& result, const QColor& color) {
    QPushButton* button = addButton(text, color);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

Dialog* Dialog::topmost(const QWidget* from) {
    QWidget* host = hostFor(from);
    if (!host)
        return nullptr;
    const auto dialogs = host->findChildren<Dialog*>(Qt::FindDirectChildrenOnly);
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        if (!(*it)->isHidden() && !(*it)->m_done)
            return *it;
    }
    return nullptr;
}

bool Dialog::isOpenOn(const QWidget* screen) {
    QWidget* host = hostFor(screen);
    if (!host || !screen)
        return false;
    const auto dialogs = host->findChildren<Dialog*>(Qt::FindDirectChildrenOnly);
    return std::any_of(dialogs.begin(), dialogs.end(), [screen](const Dialog* dialog) {
        return !dialog->isHidden() && !dialog->m_done && dialog->m_screen == screen;
    });
}

void Dialog::placePanel() {
    const int width = qMin(this->width() - 48, 360);
    m_panel->setFixedWidth(qMax(width, 200));
    m_panel->adjustSize();
    const QSize size = m_panel->size();
    m_panel->move((this->width() - size.width()) / 2, qMax(12, (this->height() - size.height()) / 2));
}

QCoro::Task<QVariant> Dialog::exec() {
    QPointer<Dialog> self = this;
    m_returnFocus = window()->focusWidget();
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    show();
    raise();
    placePanel();
    updateModality(parentWidget());
    setFocus(Qt::PopupFocusReason);
    const auto result = co_await qCoro(this, &Dialog::finished);
    if (self)
        self->deleteLater();
    co_return result;
}

void Dialog::done(const QVariant& result) {
    if (m_done)
        return;
    m_done = true;
    hide();
    updateModality(parentWidget());
    // Back to where the keyboard was before the dialog, unless that control went away meanwhile.
    if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
        m_returnFocus->setFocus(Qt::PopupFocusReason);
    Q_EMIT finished(result);
}

bool Dialog::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab go round the dialog's own controls and never into the screen below.
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    if (chain.isEmpty())
        return true;
    const qsizetype at = chain.indexOf(window()->focusWidget());
    qsizetype target;
    if (at < 0)
        target = next ? 0 : chain.size() - 1;
    else
        target = (at + (next ? 1 : chain.size() - 1)) % chain.size();
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Dialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 160));
}

void Dialog::wheelEvent(QWheelEvent* event) {
    event->accept(); // never scrolls what lies under the dialog
}

void Dialog::mousePressEvent(QMouseEvent* event) {
    if (m_dismissible && !m_panel->geometry().contains(event->position().toPoint()))
        done({});
    event->accept();
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (m_dismissible)
            done({});
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panel && event->type() == QEvent::LayoutRequest && isVisible())
        QMetaObject::invokeMethod(this, &Dialog::placePanel, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<bool> confirm(const QWidget* from, ConfirmOptions options) {
    auto* dialog = new Dialog(from, options.title, options.dismissible);
    if (!options.text.isEmpty()) {
        auto* text = new QLabel(options.text, dialog->panel());
        text->setWordWrap(true);
        text->setFont(textFont(type::base));
        setRole(text, TextRole::Soft);
        dialog->body()->addWidget(text);
    }
    if (options.content) {
        options.content->setParent(dialog->panel());
        dialog->body()->addWidget(options.content);
    }
    dialog->addAction(options.cancelText, false, options.cancelColor);
    dialog->addAction(options.confirmText, true, options.confirmColor);
    const QVariant result = co_await dialog->exec();
    co_return result.isValid() && result.toBool();
}

} // namespace ui
