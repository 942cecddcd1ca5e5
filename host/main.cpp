// vrnt_wallet: prepares the process, opens the host window hidden with the application module's
// view inside, shows it with the module's first frame and runs the event loop.

#include "app/platform/log.h"
#include "host/arguments.h"
#include "host/engine_project.h"
#include "host/engine_window.h"
#include "host/session_end.h"
#include "host/single_instance.h"

#include <QApplication>

#include <cstdio>
#include <ctime>

namespace {

// Start-up measurements (bench/bench_startup) ask for a line on stdout at the first frame, with the
// CPU time the process had spent by then (all its threads, the dynamic loader's work included).
void reportFirstFrameWhenAsked(host::EngineWindow& window) {
    if (!qEnvironmentVariableIsSet("VRNT_REPORT_FIRST_FRAME"))
        return;
    QObject::connect(&window, &host::EngineWindow::firstFrameShown, [] {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("vrnt_wallet: first frame (CPU %.1f ms)\n",
                    double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
        std::fflush(stdout);
    });
}

} // namespace

int main(int argc, char** argv) {
    host::EngineProject project = host::EngineProject::fromBaseDirectory(
        QString::fromLatin1(host::kDataDirectory), QString::fromLatin1(host::kAssetDirectoryName));
    project.entryArguments = host::CollectArguments(argc, argv);

    // Every argument after the program path is the module's: Qt sees the program path only, so
    // that none of its own options (-platform, -reverse, -style...) changes the program.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    applog::writeToStandardError();
    QApplication::setApplicationName(QStringLiteral("VRNT Wallet"));
    QApplication::setOrganizationName(QStringLiteral("Varnet"));
    QApplication::setDesktopFileName(QStringLiteral("vrnt-wallet"));
    // The tray's menu is a window too; the program ends when the host window does, not when the
    // last visible window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    host::SingleInstance instance(host::SingleInstance::defaultName());
    if (!instance.claim()) {
        if (instance.handOver())
            return 0;
        qCWarning(lcWallet, "the wallet is already running but did not answer");
        return 1;
    }

    int exitCode = 0;
    {
        host::EngineWindow window(std::move(project));
        reportFirstFrameWhenAsked(window);
        if (!window.Open(QStringLiteral("VRNT Wallet"), QPoint(10, 10), QSize(1280, 720)))
            return window.failureExitCode();
        window.SetQuitOnDestroy(true);

        QObject::connect(&instance, &host::SingleInstance::activationRequested, &window,
                         &host::EngineWindow::BringToFront);
        host::SessionEnd sessionEnd([&window] { window.EndSession(); });

        exitCode = QApplication::exec();
    }
    return exitCode;
}
