#pragma once

#include "engine/module_entry.h"
#include "host/engine_project.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QLibrary;

namespace host {

// The thin engine between the host and the application module: it loads the module, keeps the
// facilities the host registers, and runs the module's entry with them.
class UiEngine {
public:
    // Loads the module named by the project (relative paths count from the executable's
    // directory) and resolves its entry. Null, with one line for the user in *error, when either
    // fails.
    static std::unique_ptr<UiEngine> create(const EngineProject& project, QString* error);
    ~UiEngine();
    UiEngine(const UiEngine&) = delete;
    UiEngine& operator=(const UiEngine&) = delete;

    // Takes a facility under its registration name; facilities live until the engine goes, after
    // the module's view.
    template <typename Facility> Facility* adopt(const QString& name, std::unique_ptr<Facility> facility) {
        Facility* raw = facility.get();
        m_adopted.emplace_back(name, std::move(facility));
        return raw;
    }
    engine::Facilities& facilities() { return m_facilities; }
    QStringList facilityNames() const;

    // Runs the module's entry and places its root view in `view`. Returns 0, or the exit code
    // the program should end with (the module's own code, or 1 when it made no view); the reason
    // has been written to the standard error stream.
    int run(QWidget* view);

    QString assetDirectory() const { return m_assetDirectory; }

private:
    UiEngine() = default;

    std::unique_ptr<QLibrary> m_library;
    engine::ModuleEntry m_entry = nullptr;
    QString m_assetDirectory;
    QStringList m_arguments;
    engine::Facilities m_facilities;
    std::vector<std::pair<QString, std::unique_ptr<QObject>>> m_adopted;
};

// The engine's view inside the host window. Owns the engine: destroying the controller destroys
// the module's view first and then the engine with its facilities.
class ViewController : public QObject {
    Q_OBJECT
public:
    ViewController(int width, int height, std::unique_ptr<UiEngine> engine);
    ~ViewController() override;

    UiEngine* engine() const { return m_engine.get(); }
    QWidget* view() const { return m_view; }

    // One shot: called once the next frame of the view has been drawn.
    void setNextFrameCallback(std::function<void()> callback);
    // Draws a frame on the next turn of the event loop even when nothing changed.
    void forceRedraw();

Q_SIGNALS:
    // The view has been painted on screen for the first time.
    void firstVisibleFrame();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawFrame();

    std::unique_ptr<UiEngine> m_engine;
    QPointer<QWidget> m_view;
    std::function<void()> m_nextFrame;
    bool m_redrawPending = false;
    bool m_shownOnScreen = false;
};

} // namespace host
