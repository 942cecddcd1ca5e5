// The UI engine as the Windows host sees it: the module's own Qt, started inside the host's
// process, drawing into a child window of the host's top-level window. The host has no Qt, so the
// engine is reached through the C functions below (names in engine/engine_abi_win.h).

#include "app/platform/log.h"
#include "app/services/http_client.h"
#include "app/win_engine/window_manager.h"
#include "engine/engine_abi_win.h"
#include "engine/module_entry.h"
#include "engine/qt/simple_facilities.h"
#include "engine/qt/system_tray_facility.h"
#include "platform_win/win.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <utility>
#include <vector>

VRNT_MODULE_EXPORT int vrnt_module_entry(const engine::ModuleContext& context, QWidget** root);

namespace {

// Qt keeps references to these for the application's life. Qt sees no options of its own: every
// argument of the program belongs to the module's entry.
int g_argc = 1;
char g_program[] = "vrnt_wallet";
char* g_argv[] = {g_program, nullptr};

// A Windows machine has none of the faces the theme names (Noto Sans, DejaVu Sans Mono, the
// Material icon font): the module brings them in data\fonts, beside the asset directory.
void registerShippedFonts(const QString& assetDirectory) {
    const QDir fonts(QFileInfo(assetDirectory).absolutePath() + QStringLiteral("/fonts"));
    for (const QString& name :
         fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
}

void report(const char* line) {
    qCWarning(lcWallet, "%s", line);
}

class Local final : public QObject, public engine::LocalNotifications {
    Q_OBJECT
public:
    // Notifications go through the PowerShell script (the module's own tray notification).
    bool show(const QString&, const QString&) override { return false; }
    void playAlertSound() override { MessageBeep(MB_ICONASTERISK); }
};

class Engine final : public QObject {
    Q_OBJECT
public:
    explicit Engine(const VrntEngineConfig& config);
    ~Engine() override;

    HWND view() const { return m_view ? reinterpret_cast<HWND>(m_view->winId()) : nullptr; }
    bool registerFacility(const char* name);
    int start();
    std::optional<LRESULT> handleMessage(UINT message, WPARAM wparam, LPARAM lparam);
    void setNextFrameCallback(VrntFrameCallback callback, void* context);
    void forceRedraw();

private:
    template <typename Facility> Facility* adopt(std::unique_ptr<Facility> facility) {
        Facility* raw = facility.get();
        m_adopted.push_back(std::move(facility));
        return raw;
    }
    void drawFrame();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<QApplication> m_application;
    HWND m_topLevel;
    std::unique_ptr<QWindow> m_parent;
    QPointer<QWidget> m_view;
    QString m_assetDirectory;
    QStringList m_arguments;
    engine::Facilities m_facilities;
    win_engine::WindowManager* m_windowManager = nullptr;
    std::vector<std::unique_ptr<QObject>> m_adopted;
    VrntFrameCallback m_frameCallback = nullptr;
    void* m_frameContext = nullptr;
    bool m_redrawPending = false;
};

Engine::Engine(const VrntEngineConfig& config)
    : m_topLevel(static_cast<HWND>(config.parentWindow)) {
    if (!QCoreApplication::instance())
        m_application = std::make_unique<QApplication>(g_argc, g_argv);
    QApplication::setApplicationName(QStringLiteral("VRNT Wallet"));
    QApplication::setOrganizationName(QStringLiteral("Varnet"));
    // The tray's menu is a window too; the program ends with the host window.
    QApplication::setQuitOnLastWindowClosed(false);

    m_assetDirectory = QDir::fromNativeSeparators(QString::fromWCharArray(config.assetDirectory));
    registerShippedFonts(m_assetDirectory);
    for (int i = 0; i < config.argumentCount; ++i)
        m_arguments << QString::fromUtf8(config.arguments[i]);

    // The view is a native child of the host's window from the start, so Qt knows its parent
    // (coordinates, focus, activation) rather than finding itself re-parented behind its back.
    m_parent.reset(QWindow::fromWinId(reinterpret_cast<WId>(m_topLevel)));
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("engineView"));
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // No frame of its own: the host's window has the frame, and Qt would otherwise keep taking the
    // margins of one off the view's client area.
    m_view->setWindowFlags(Qt::FramelessWindowHint);
    m_view->setAttribute(Qt::WA_NativeWindow);
    m_view->winId();
    m_view->windowHandle()->setParent(m_parent.get());
    const qreal ratio = m_view->devicePixelRatioF() > 0 ? m_view->devicePixelRatioF() : 1.0;
    m_view->setGeometry(0, 0, static_cast<int>(config.width / ratio),
                        static_cast<int>(config.height / ratio));
    m_view->show();
    m_view->installEventFilter(this);
}

Engine::~Engine() {
    // Requests still under way are aborted first, so every waiting step finishes while the
    // objects it reports to still exist; the module's widgets use the facilities to the end.
    HttpClient::shutdown();
    delete m_view;
    while (!m_adopted.empty())
        m_adopted.pop_back();
    m_parent.reset();
    m_application.reset();
}

bool Engine::registerFacility(const char* name) {
    const QByteArray kind(name);
    if (kind == "messaging_core")
        m_facilities.messaging = adopt(std::make_unique<engine::QtMessagingCore>());
    else if (kind == "local_notifications")
        m_facilities.notifications = adopt(std::make_unique<Local>());
    else if (kind == "screen_info")
        m_facilities.screen = adopt(std::make_unique<engine::QtScreenInfo>());
    else if (kind == "system_tray")
        m_facilities.tray = adopt(std::make_unique<engine::QtSystemTray>());
    else if (kind == "url_launcher")
        m_facilities.urls = adopt(std::make_unique<engine::QtUrlLauncher>());
    else if (kind == "window_manager")
        m_facilities.window = m_windowManager =
            adopt(std::make_unique<win_engine::WindowManager>(m_topLevel));
    else
        return false;
    return true;
}

int Engine::start() {
    engine::ModuleContext context;
    context.arguments = m_arguments;
    context.assetDir = m_assetDirectory;
    context.facilities = m_facilities;
    QWidget* root = nullptr;
    const int code = vrnt_module_entry(context, &root);
    if (code != 0) {
        delete root;
        return code;
    }
    if (!root) {
        report("the application module created no view");
        return 1;
    }
    m_view->layout()->addWidget(root);
    return 0;
}

std::optional<LRESULT> Engine::handleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    if (m_windowManager)
        return m_windowManager->handleMessage(message, wparam, lparam);
    return std::nullopt;
}

void Engine::setNextFrameCallback(VrntFrameCallback callback, void* context) {
    m_frameCallback = callback;
    m_frameContext = context;
}

void Engine::forceRedraw() {
    if (std::exchange(m_redrawPending, true))
        return;
    QTimer::singleShot(0, this, &Engine::drawFrame);
}

void Engine::drawFrame() {
    m_redrawPending = false;
    if (!m_view)
        return;
    // The window is still hidden: rendering the view offscreen polishes it, lays it out at the
    // module's size and runs every paint handler once, so the first thing on screen is the
    // module's first screen, never an empty or half-laid-out window.
    if (m_view->grab().isNull())
        return;
    if (auto callback = std::exchange(m_frameCallback, nullptr))
        callback(std::exchange(m_frameContext, nullptr));
}

bool Engine::eventFilter(QObject* watched, QEvent* event) {
    // To Qt the view is a window of its own, and Alt+F4 pressed inside it would close the view
    // and leave the host's window empty. A close is the host window's to decide: it goes there,
    // and from there to the window-manager facility, as the title bar's close button does.
    if (watched == m_view && event->type() == QEvent::Close) {
        event->ignore();
        PostMessageW(m_topLevel, WM_CLOSE, 0, 0);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

Engine* fromHandle(VrntEngine* handle) {
    return reinterpret_cast<Engine*>(handle);
}

} // namespace

VRNT_MODULE_EXPORT VrntEngine* vrnt_engine_create(const VrntEngineConfig* config) {
    applog::writeToStandardError();
    if (!config || config->abiVersion != kVrntEngineAbiVersion) {
        report("the application module does not fit this program");
        return nullptr;
    }
    if (!IsWindow(static_cast<HWND>(config->parentWindow))) {
        report("the engine was given no window to draw into");
        return nullptr;
    }
    auto* engine = new Engine(*config);
    if (!engine->view()) {
        report("the engine could not create its view");
        delete engine;
        return nullptr;
    }
    return reinterpret_cast<VrntEngine*>(engine);
}

VRNT_MODULE_EXPORT void* vrnt_engine_view(VrntEngine* engine) {
    return fromHandle(engine)->view();
}

VRNT_MODULE_EXPORT bool vrnt_engine_register_facility(VrntEngine* engine, const char* name) {
    return fromHandle(engine)->registerFacility(name);
}

VRNT_MODULE_EXPORT int vrnt_engine_start(VrntEngine* engine) {
    return fromHandle(engine)->start();
}

VRNT_MODULE_EXPORT bool vrnt_engine_handle_message(VrntEngine* engine, void* /*window*/,
                                                   std::uint32_t message, std::uintptr_t wparam,
                                                   std::intptr_t lparam, std::intptr_t* result) {
    const auto handled = fromHandle(engine)->handleMessage(message, wparam, lparam);
    if (handled && result)
        *result = *handled;
    return handled.has_value();
}

VRNT_MODULE_EXPORT void vrnt_engine_reload_fonts(VrntEngine* /*engine*/) {
    // The module draws with the fonts it ships, registered when the engine starts; installing or
    // removing system fonts changes none of them.
}

VRNT_MODULE_EXPORT void vrnt_engine_set_next_frame_callback(VrntEngine* engine, VrntFrameCallback callback,
                                                            void* context) {
    fromHandle(engine)->setNextFrameCallback(callback, context);
}

VRNT_MODULE_EXPORT void vrnt_engine_force_redraw(VrntEngine* engine) {
    fromHandle(engine)->forceRedraw();
}

VRNT_MODULE_EXPORT void vrnt_engine_destroy(VrntEngine* engine) {
    delete fromHandle(engine);
}

#include "engine.moc"
