// A stand-in for the application module, for the host's own tests. Its first entry argument
// picks the behaviour:
//   "ok"       a root view that records its paints; asks for show and focus like the real module
//   "prevent"  as "ok", and turns prevent-close on with a listener that counts close requests
//   "code:N"   fails with exit code N
//   "null"     succeeds without creating a view

#include "engine/module_entry.h"

#include <QPainter>
#include <QWidget>

namespace {

class Root final : public QWidget {
public:
    Root() { setObjectName(QStringLiteral("testModuleRoot")); }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool onScreen = window()->isVisible();
        setProperty("paints", property("paints").toInt() + 1);
        if (!onScreen)
            setProperty("paintedWhileHidden", true);
        else if (!property("paintedWhileHidden").toBool())
            setProperty("firstPaintOnScreen", true);
        QPainter(this).fillRect(rect(), QColor(0x0A, 0x0A, 0x0A));
    }
};

} // namespace

VRNT_MODULE_EXPORT int vrnt_module_entry(const engine::ModuleContext& context, QWidget** root) {
    const QString mode = context.arguments.value(0);
    if (mode.startsWith(QLatin1String("code:")))
        return mode.mid(5).toInt();
    if (mode == QLatin1String("null"))
        return 0;

    const engine::Facilities& f = context.facilities;
    const int present = int(f.messaging != nullptr) + int(f.notifications != nullptr) +
                        int(f.screen != nullptr) + int(f.tray != nullptr) + int(f.urls != nullptr) +
                        int(f.window != nullptr);
    auto* view = new Root;
    view->setProperty("facilities", present);
    view->setProperty("arguments", context.arguments);
    view->setProperty("assetDir", context.assetDir);
    if (f.window) {
        f.window->show();
        f.window->focus();
        view->setProperty("visibleAfterShowRequest", f.window->isVisible());
        if (mode == QLatin1String("prevent")) {
            f.window->setPreventClose(true);
            f.window->setCloseListener(
                [view] { view->setProperty("closeRequests", view->property("closeRequests").toInt() + 1); });
        }
    }
    *root = view;
    return 0;
}
