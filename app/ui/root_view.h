#pragma once

#include <QWidget>

#include <functional>

namespace ui {

class Navigator;
class MessageBar;

// The content of the main window: the navigator's screen stack, the layer that dialogs open in,
// and the one message bar of the window. Screens reach it through RootView::of(widget).
class RootView : public QWidget {
    Q_OBJECT
public:
    using RouteFactory = std::function<QWidget*()>;
    // rootRoute builds the screen behind the route "/" (shown first and after resetTo("/")).
    explicit RootView(RouteFactory rootRoute, QWidget* parent = nullptr);
    ~RootView() override;

    Navigator* navigator() const { return m_navigator; }
    MessageBar* messageBar() const { return m_messageBar; }

    // The RootView a widget lives in (nullptr when it is not inside one).
    static RootView* of(const QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Navigator* m_navigator = nullptr;
    MessageBar* m_messageBar = nullptr;
};

} // namespace ui
