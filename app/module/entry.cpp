// The application module's entry: reads the configuration, applies the theme, sets the main
// window up and hands the host the root view.

#include "app/platform/assets.h"
#include "app/platform/config.h"
#include "app/platform/log.h"
#include "app/platform/work_pool.h"
#include "app/services/http_client.h"
#include "app/ui/theme.h"
#include "app/varnet_app.h"
#include "engine/module_entry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

void report(const QString& line) {
    qCWarning(lcWallet).noquote() << line;
}

// A program started from a menu has no terminal: where a display exists, a start that cannot go
// on also says why in a message box (the error stays on stderr and in the exit code).
void showStartError(const QString& reason) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    // The reason may quote what was configured: plain text, never markup.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("VRNT Wallet"),
                    QStringLiteral("Кошелёк не запущен: неверная настройка.\n\n") + reason, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

VRNT_MODULE_EXPORT int vrnt_module_entry(const engine::ModuleContext& context, QWidget** root) {
    *root = nullptr;
    applog::writeToStandardError();
    if (context.abiVersion != engine::kModuleAbiVersion) {
        report(QStringLiteral("the application module does not fit this program (interface %1, module %2)")
                   .arg(context.abiVersion)
                   .arg(engine::kModuleAbiVersion));
        return 1;
    }
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        report(QStringLiteral("the application module needs a widget application"));
        return 1;
    }

    Assets::setRoot(context.assetDir);
    // data/config.ini, beside the asset directory.
    const QString iniPath =
        QDir(QFileInfo(context.assetDir).absolutePath()).filePath(QStringLiteral("config.ini"));
    const Config::Loaded loaded = Config::load(iniPath, context.arguments);
    if (!loaded.config) {
        report(QStringLiteral("bad configuration: %1").arg(loaded.error));
        showStartError(loaded.error);
        return 2;
    }
    Config::setCurrent(*loaded.config);

    ui::Theme::apply(*app);
    // Requests still under way when the loop ends are aborted, so every waiting step finishes
    // before the network manager goes away; work handed to other threads is let finish, so none is
    // still running while the program tears down.
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
        HttpClient::shutdown();
        WorkPool::waitIdle();
    });
    if (context.facilities.window)
        VarnetApp::applyWindowSettings(*context.facilities.window);
    auto* varnetApp = new VarnetApp(context.facilities);
    VarnetApp::installUpdateQuit(varnetApp);
    *root = varnetApp;
    return 0;
}
