// The floor for bench_startup: a bare Qt Widgets window of the wallet's size with one label.
// Prints "floor: first frame (CPU <ms> ms)" when its window is first exposed, the same moment and
// the same figure the wallet reports.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace {

class FirstExpose final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window && event->type() == QEvent::Expose && window->isExposed()) {
            window->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [] {
                    timespec cpu{};
                    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                    std::printf("floor: first frame (CPU %.1f ms)\n",
                                double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
                    std::fflush(stdout);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(400, 700);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("VRNT Wallet"), &window);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    FirstExpose watcher;
    window.winId();
    window.windowHandle()->installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}
