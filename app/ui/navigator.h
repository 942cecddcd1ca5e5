#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>

#include <functional>
#include <optional>

namespace ui {

namespace detail {
// Completes one awaited push; emits exactly once.
class PendingRoute : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void closed(const QVariant& result);
};
} // namespace detail

// The stack of screens inside the root view. A screen opened on top is awaited for its result:
// `QVariant result = co_await navigator->push(screen);` — an invalid QVariant when it was closed by
// the back action or removed without a result.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using RouteFactory = std::function<QWidget*()>;
    explicit Navigator(RouteFactory rootRoute, QWidget* parent = nullptr);
    ~Navigator() override;

    // Puts the screen in place of the current one; the current one is disposed and gets no result.
    // Refused (the new screen is deleted) while a dialog opened from the current one is open.
    void replace(QWidget* screen);
    // Opens the screen on top and completes when it is closed.
    QCoro::Task<QVariant> push(QWidget* screen);
    // What a screen of the stack does to open another over itself: pushes `screen` on `from`'s
    // navigator and completes with its result once it is closed, or with nothing when `from` has
    // left the stack meanwhile (its outcome would reach a screen nobody sees) or has no navigator
    // (`screen` is deleted unshown).
    static QCoro::Task<std::optional<QVariant>> openOver(QWidget* from, QWidget* screen);
    // Closes the top screen with a result; the bottom screen is never closed this way, nor a screen
    // whose own dialog is open. Returns whether it closed.
    bool pop(const QVariant& result = {});
    // The back action (title-bar arrow, Esc, mouse back button): pop without a result.
    bool back();
    // Disposes every screen and shows the named route; only "/" exists. Refused while any screen
    // of the stack has an open dialog.
    void resetTo(const QString& route);

    QWidget* current() const;
    int depth() const { return count(); }

    // The navigator a widget lives in.
    static Navigator* of(const QWidget* widget);

Q_SIGNALS:
    void screenClosed(QWidget* screen, const QVariant& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(QWidget* screen);
    void dispose(QWidget* screen, const QVariant& result);

    RouteFactory m_rootRoute;
    QHash<QWidget*, QPointer<detail::PendingRoute>> m_pending;
};

} // namespace ui
