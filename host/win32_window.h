#pragma once

#include <QPointer>
#include <QWidget>

namespace host {

// The program's top-level window: hidden when opened, one content widget that fills it, and a
// close that nothing intercepted ends it for good. Named after the native window class it stands
// for on Windows; Qt supplies the native window on every platform and applies the monitor's scale,
// so all sizes here are logical pixels.
class Win32Window : public QWidget {
    Q_OBJECT
public:
    Win32Window();
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the native window, hidden. An earlier one of this object is closed first. False
    // when the derived window cannot set itself up (AfterCreate).
    bool Open(const QString& title, QPoint origin, QSize size);
    // Shows the window in its normal state; returns whether it was visible before.
    bool Reveal();
    void SetContent(QWidget* content);
    void SetQuitOnDestroy(bool quitOnDestroy) { m_quitOnDestroy = quitOnDestroy; }
    QRect ClientBounds() const { return rect(); }
    // Runs BeforeDestroy and drops the native window.
    void Close();

    bool isOpen() const { return m_open; }
    QWidget* content() const { return m_content; }

Q_SIGNALS:
    void revealed();
    // The window ended for good (the event loop is told to quit when quit-on-destroy is set).
    void ended();

protected:
    virtual bool AfterCreate() { return true; }
    virtual void BeforeDestroy() {}
    // Offered every close request first; true keeps the window.
    virtual bool interceptClose() { return false; }

    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void end();

    QPointer<QWidget> m_content;
    bool m_open = false;
    bool m_quitOnDestroy = false;
};

} // namespace host
