#include "host/win32_window.h"

#include <QApplication>
#include <QCloseEvent>

namespace host {

Win32Window::Win32Window() {
    setAttribute(Qt::WA_QuitOnClose, false);
}

Win32Window::~Win32Window() {
    Close();
}

bool Win32Window::Open(const QString& title, QPoint origin, QSize size) {
    Close();
    setWindowTitle(title);
    move(origin);
    resize(size);
    // The native window exists from here on, still hidden, so anything the module asks of the
    // window applies to the real thing.
    (void)winId();
    m_open = true;
    if (!AfterCreate()) {
        Close();
        return false;
    }
    return true;
}

bool Win32Window::Reveal() {
    const bool wasVisible = isVisible();
    showNormal();
    Q_EMIT revealed();
    return wasVisible;
}

void Win32Window::SetContent(QWidget* content) {
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
    content->setFocus();
}

void Win32Window::Close() {
    if (!m_open)
        return;
    m_open = false;
    BeforeDestroy();
    hide();
    destroy();
}

void Win32Window::closeEvent(QCloseEvent* event) {
    if (interceptClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Whoever asked for the close may be code inside the content (the tray menu's exit item), so
    // the content is torn down on the next turn of the loop, the way a posted destroy message
    // would do it.
    QMetaObject::invokeMethod(this, &Win32Window::end, Qt::QueuedConnection);
}

void Win32Window::end() {
    if (!m_open)
        return;
    Close();
    if (m_quitOnDestroy)
        QCoreApplication::exit(0);
    Q_EMIT ended();
}

void Win32Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

void Win32Window::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_content &&
        !m_content->hasFocus() && !m_content->isAncestorOf(QApplication::focusWidget()))
        m_content->setFocus();
}

} // namespace host
