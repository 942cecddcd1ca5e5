#include "host/engine_window.h"

#include "app/platform/log.h"
#include "host/facility_registration.h"
#include "host/ui_engine.h"
#include "host/window_manager_facility.h"

namespace host {

EngineWindow::EngineWindow(EngineProject project)
    : m_project(std::move(project)) {}

EngineWindow::~EngineWindow() {
    // The base destructor can no longer reach BeforeDestroy, and the module's view must go
    // before the window it lives in.
    Close();
}

bool EngineWindow::AfterCreate() {
    if (!Win32Window::AfterCreate())
        return false;
    const QRect client = ClientBounds();
    m_controller.reset();
    QString error;
    auto engine = UiEngine::create(m_project, &error);
    if (!engine) {
        qCWarning(lcWallet).noquote() << error;
        m_failureExitCode = 1;
        return false;
    }
    m_controller = std::make_unique<ViewController>(client.width(), client.height(), std::move(engine));
    // The facilities are in place before the module's entry runs: it sets the window up and
    // creates its tray icon through them straight away.
    RegisterFacilities(*m_controller->engine(), *this);
    if (const int code = m_controller->engine()->run(m_controller->view()); code != 0) {
        m_failureExitCode = code;
        m_controller.reset();
        return false;
    }
    SetContent(m_controller->view());
    connect(m_controller.get(), &ViewController::firstVisibleFrame, this, &EngineWindow::firstFrameShown);
    m_controller->setNextFrameCallback([this] { Reveal(); });
    m_controller->forceRedraw();
    return true;
}

void EngineWindow::BeforeDestroy() {
    m_controller.reset();
}

bool EngineWindow::interceptClose() {
    if (m_endingSession)
        return false;
    QtWindowManager* manager = windowManager();
    return manager && manager->handleCloseRequest();
}

void EngineWindow::EndSession() {
    m_endingSession = true;
    close();
}

void EngineWindow::BringToFront() {
    QtWindowManager* manager = windowManager();
    if (!manager)
        return;
    manager->show();
    manager->focus();
}

QtWindowManager* EngineWindow::windowManager() const {
    if (!m_controller || !m_controller->engine())
        return nullptr;
    return dynamic_cast<QtWindowManager*>(m_controller->engine()->facilities().window);
}

} // namespace host
