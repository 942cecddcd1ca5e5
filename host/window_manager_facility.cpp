#include "host/window_manager_facility.h"

#include "host/win32_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace host {

QtWindowManager::QtWindowManager(Win32Window& window)
    : m_window(window) {
    connect(&window, &Win32Window::revealed, this, &QtWindowManager::onRevealed);
}

void QtWindowManager::restoreNormal() {
    m_window.setWindowState(m_window.windowState() &
                            ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void QtWindowManager::setSize(QSize logical) {
    m_window.resize(logical);
}

void QtWindowManager::center() {
    QScreen* screen = m_window.screen() ? m_window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = m_window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_window.move(frame.topLeft());
}

void QtWindowManager::setMinimumSize(QSize logical) {
    m_window.setMinimumSize(logical);
}

void QtWindowManager::setSkipTaskbar(bool skip) {
    if (skip == m_skipTaskbar)
        return;
    m_skipTaskbar = skip;
    // Qt has no taskbar switch of its own; a tool window is the kind that window managers and
    // Windows leave out of the taskbar. Changing the kind re-creates a shown window hidden.
    const bool wasVisible = m_window.isVisible();
    m_window.setWindowFlag(Qt::Tool, skip);
    if (wasVisible)
        m_window.show();
}

void QtWindowManager::setTitle(const QString& title) {
    m_window.setWindowTitle(title);
}

void QtWindowManager::show() {
    if (!m_revealed)
        return; // the reveal shows it
    if (m_window.isMinimized())
        m_window.showNormal();
    else
        m_window.show();
}

void QtWindowManager::focus() {
    if (!m_revealed) {
        m_focusPending = true;
        return;
    }
    m_window.raise();
    m_window.activateWindow();
}

void QtWindowManager::hide() {
    m_window.hide();
}

bool QtWindowManager::isVisible() const {
    return m_window.isVisible();
}

void QtWindowManager::setPreventClose(bool prevent) {
    m_preventClose = prevent;
}

void QtWindowManager::close() {
    m_window.close();
}

void QtWindowManager::setCloseListener(std::function<void()> onWindowClose) {
    m_closeListener = std::move(onWindowClose);
}

bool QtWindowManager::handleCloseRequest() {
    if (!m_preventClose)
        return false;
    // Heard on the next turn of the loop, as the module hears every window event, so that it may
    // hide or close the window without re-entering the close in progress.
    QTimer::singleShot(0, this, [this] {
        if (m_closeListener)
            m_closeListener();
    });
    return true;
}

void QtWindowManager::onRevealed() {
    m_revealed = true;
    if (std::exchange(m_focusPending, false))
        focus();
}

} // namespace host
