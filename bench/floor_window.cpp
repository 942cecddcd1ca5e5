// The floor for bench_startup: a bare Qt Widgets window of the wallet's size with one label.
// Prints "floor: first frame" when its window is first exposed, the same moment the wallet
// reports.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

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
                    std::printf("floor: first frame\n");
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
