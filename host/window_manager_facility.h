#pragma once

#include "engine/facilities.h"

#include <QObject>

namespace host {

class Win32Window;

// The window-manager facility over the host's Qt window. Until the window has been revealed with
// its first frame, a request to show or focus it is remembered rather than carried out: the
// module asks for both while it sets the window up, before anything has been drawn.
class QtWindowManager final : public QObject, public engine::WindowManager {
    Q_OBJECT
public:
    explicit QtWindowManager(Win32Window& window);

    void restoreNormal() override;
    void setSize(QSize logical) override;
    void center() override;
    void setMinimumSize(QSize logical) override;
    void setSkipTaskbar(bool skip) override;
    void setTitle(const QString& title) override;
    void show() override;
    void focus() override;
    void hide() override;
    bool isVisible() const override;
    void setPreventClose(bool prevent) override;
    bool isPreventClose() const override { return m_preventClose; }
    void close() override;
    void setCloseListener(std::function<void()> onWindowClose) override;

    // A close request of the window (title-bar button, Alt+F4, the program's own close): true when
    // prevent-close keeps the window, and the close listener then hears of it.
    bool handleCloseRequest();
    bool skipsTaskbar() const { return m_skipTaskbar; }

private:
    void onRevealed();

    Win32Window& m_window;
    bool m_revealed = false;
    bool m_focusPending = false;
    bool m_preventClose = false;
    bool m_skipTaskbar = false;
    std::function<void()> m_closeListener;
};

} // namespace host
