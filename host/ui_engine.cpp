#include "host/ui_engine.h"
#include "app/platform/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLibrary>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace host {

namespace {

QString fromExecutableDirectory(const QString& path) {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(path);
}

void reportError(const QString& line) {
    qCWarning(lcWallet).noquote() << line;
}

} // namespace

std::unique_ptr<UiEngine> UiEngine::create(const EngineProject& project, QString* error) {
    const QString modulePath = fromExecutableDirectory(project.modulePath);
    if (!QFileInfo::exists(modulePath)) {
        *error = QStringLiteral("the application module %1 is missing").arg(modulePath);
        return nullptr;
    }
    auto library = std::make_unique<QLibrary>(modulePath);
    // The module is never unloaded: Qt keeps pointers into it (meta-objects, style and font
    // caches, queued calls) that outlive the engine object until the process ends.
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load()) {
        *error = QStringLiteral("cannot load the application module %1: %2")
                     .arg(modulePath, library->errorString());
        return nullptr;
    }
    const QByteArray symbol =
        project.entryPoint.isEmpty() ? QByteArray(engine::kModuleEntrySymbol) : project.entryPoint.toUtf8();
    auto entry = reinterpret_cast<engine::ModuleEntry>(library->resolve(symbol.constData()));
    if (!entry) {
        *error = QStringLiteral("the application module %1 has no entry %2")
                     .arg(modulePath, QString::fromUtf8(symbol));
        return nullptr;
    }
    std::unique_ptr<UiEngine> engine(new UiEngine);
    engine->m_library = std::move(library);
    engine->m_entry = entry;
    engine->m_assetDirectory = fromExecutableDirectory(project.assetDirectory);
    engine->m_arguments = project.entryArguments;
    return engine;
}

UiEngine::~UiEngine() {
    // In reverse order of registration, so no facility outlives one registered before it.
    while (!m_adopted.empty())
        m_adopted.pop_back();
}

QStringList UiEngine::facilityNames() const {
    QStringList names;
    for (const auto& facility : m_adopted)
        names << facility.first;
    return names;
}

int UiEngine::run(QWidget* view) {
    engine::ModuleContext context;
    context.arguments = m_arguments;
    context.assetDir = m_assetDirectory;
    context.facilities = m_facilities;
    QWidget* root = nullptr;
    const int code = m_entry(context, &root);
    if (code != 0) {
        delete root;
        return code;
    }
    if (!root) {
        reportError(QStringLiteral("the application module created no view"));
        return 1;
    }
    view->layout()->addWidget(root);
    return 0;
}

ViewController::ViewController(int width, int height, std::unique_ptr<UiEngine> engine)
    : m_engine(std::move(engine))
    , m_view(new QWidget) {
    m_view->setObjectName(QStringLiteral("engineView"));
    m_view->resize(width, height);
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

ViewController::~ViewController() {
    // The module's widgets use the facilities up to their last destructor.
    delete m_view;
    m_engine.reset();
}

void ViewController::setNextFrameCallback(std::function<void()> callback) {
    m_nextFrame = std::move(callback);
}

void ViewController::forceRedraw() {
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QTimer::singleShot(0, this, &ViewController::drawFrame);
}

void ViewController::drawFrame() {
    m_redrawPending = false;
    if (!m_view)
        return;
    // The window is still hidden, so nothing reaches the screen yet. Rendering its whole widget
    // tree offscreen polishes it, lays it out at the size the module chose and runs every paint
    // handler once: the frame exists before the window is shown, and the first thing on screen
    // is the module's first screen, never an empty or half-laid-out window.
    const QPixmap frame = m_view->window()->grab();
    if (frame.isNull())
        return;
    // Watch for the window's first exposure before whoever waits for the frame shows it.
    if (QWindow* window = m_view->window()->windowHandle(); window && !m_shownOnScreen)
        window->installEventFilter(this);
    if (auto callback = std::exchange(m_nextFrame, nullptr))
        callback();
}

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
    auto* window = qobject_cast<QWindow*>(watched);
    if (window && event->type() == QEvent::Expose && !m_shownOnScreen && window->isExposed()) {
        m_shownOnScreen = true;
        window->removeEventFilter(this);
        // Qt paints and flushes the exposed window right after this filter returns.
        QMetaObject::invokeMethod(this, &ViewController::firstVisibleFrame, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace host
