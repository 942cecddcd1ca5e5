#include "app/ui/elided_label.h"

#include <QPainter>

namespace ui {

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    // One line: breaks inside an outside text would otherwise draw lines over each other.
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(shown, Qt::ElideRight, contentsRect().width()));
}

} // namespace ui
