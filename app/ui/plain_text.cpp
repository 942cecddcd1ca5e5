#include "app/ui/plain_text.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace ui {

namespace {

class PlainTextLabels final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A widget is polished before it is first shown, whatever its text was set to by then;
        // setTextFormat re-reads the text it already holds.
        if (event->type() == QEvent::Polish) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void installPlainTextLabels(QApplication& app) {
    const QString name = QStringLiteral("ui_plainTextLabels");
    if (app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new PlainTextLabels(&app);
    filter->setObjectName(name);
    app.installEventFilter(filter);
}

} // namespace ui
