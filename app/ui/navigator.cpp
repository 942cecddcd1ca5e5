#include "app/ui/navigator.h"

#include "app/ui/dialogs.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {

Navigator::Navigator(RouteFactory rootRoute, QWidget* parent)
    : QStackedWidget(parent)
    , m_rootRoute(std::move(rootRoute)) {
    setObjectName(QStringLiteral("navigator"));
    if (m_rootRoute)
        show(m_rootRoute());
}

Navigator::~Navigator() {
    // Every screen leaves the stack before any is deleted, so the awaiting push()es that end here
    // find their screens gone and act no further.
    QList<QWidget*> screens;
    while (count() > 0) {
        QWidget* screen = widget(count() - 1);
        removeWidget(screen);
        screens.append(screen);
    }
    for (QWidget* screen : screens) {
        Q_EMIT screenClosed(screen, {});
        if (const QPointer<detail::PendingRoute> pending = m_pending.take(screen))
            Q_EMIT pending->closed({});
        delete screen;
    }
    // Each push() must end: a coroutine never resumed keeps its frame, and its callers', for good.
    // Its resumption is queued on its route, which would die with the navigator before the event
    // loop delivered it (for routes closed just now, and for screens disposed a moment ago), so
    // it is delivered here; push() then drops the route.
    const QList<detail::PendingRoute*> routes =
        findChildren<detail::PendingRoute*>(Qt::FindDirectChildrenOnly);
    for (detail::PendingRoute* route : routes) {
        route->setParent(nullptr);
        QCoreApplication::sendPostedEvents(route, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(route, QEvent::DeferredDelete);
    }
}

Navigator* Navigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return nav;
    }
    return nullptr;
}

QWidget* Navigator::current() const {
    return currentWidget();
}

void Navigator::show(QWidget* screen) {
    if (!screen)
        return;
    screen->installEventFilter(this);
    addWidget(screen);
    setCurrentWidget(screen);
    screen->setFocus(Qt::OtherFocusReason);
}

void Navigator::dispose(QWidget* screen, const QVariant& result) {
    removeWidget(screen);
    screen->hide();
    Q_EMIT screenClosed(screen, result);
    if (const QPointer<detail::PendingRoute> pending = m_pending.take(screen))
        Q_EMIT pending->closed(result);
    screen->deleteLater();
}

void Navigator::replace(QWidget* screen) {
    QWidget* old = current();
    if (old && Dialog::isOpenOn(old)) {
        // The dialog's answer still belongs to the screen below it: keep both.
        screen->deleteLater();
        return;
    }
    show(screen);
    if (old)
        dispose(old, {});
}

QCoro::Task<QVariant> Navigator::push(QWidget* screen) {
    // One pending route per push: it completes exactly once, when this screen is disposed.
    auto* pending = new detail::PendingRoute(this);
    m_pending.insert(screen, pending);
    show(screen);
    const QPointer<detail::PendingRoute> guard = pending;
    const QVariant result = co_await qCoro(pending, &detail::PendingRoute::closed);
    if (guard)
        guard->deleteLater();
    co_return result;
}

QCoro::Task<std::optional<QVariant>> Navigator::openOver(QWidget* from, QWidget* screen) {
    const QPointer<QWidget> caller = from;
    const QPointer<Navigator> navigator = of(from);
    if (!navigator) {
        delete screen;
        co_return std::nullopt;
    }
    QVariant result = co_await navigator->push(screen);
    // A disposed screen leaves the stack at once but is deleted later: both are checked.
    if (!caller || !navigator || navigator->indexOf(caller) < 0)
        co_return std::nullopt;
    co_return result;
}

bool Navigator::pop(const QVariant& result) {
    if (count() <= 1)
        return false;
    QWidget* top = current();
    if (Dialog::isOpenOn(top))
        return false; // a screen is never closed under its own open dialog
    setCurrentWidget(widget(count() - 2));
    dispose(top, result);
    if (QWidget* now = current())
        now->setFocus(Qt::OtherFocusReason);
    return true;
}

bool Navigator::back() {
    return pop();
}

void Navigator::resetTo(const QString& route) {
    Q_ASSERT(route == QLatin1String("/"));
    Q_UNUSED(route);
    QList<QWidget*> old;
    for (int i = 0; i < count(); ++i) {
        if (Dialog::isOpenOn(widget(i)))
            return;
        old << widget(i);
    }
    show(m_rootRoute ? m_rootRoute() : nullptr);
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        dispose(*it, {});
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == current()) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (back())
                return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) {
            if (back())
                return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

} // namespace ui
