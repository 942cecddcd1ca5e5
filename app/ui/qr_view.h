#pragma once

#include "app/ui/theme.h"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace ui {

// A QR code of a text, dark modules on white with a quiet zone, scaled to the widget.
class QrView : public QWidget {
    Q_OBJECT
public:
    explicit QrView(const QString& text, int size, QWidget* parent = nullptr,
                    const QColor& dark = colors::ink);

    void setText(const QString& text);
    QString text() const { return m_text; }

    // The code as an image with one pixel per module and `quietZone` white modules around it.
    static QImage render(const QString& text, int quietZone = 4, const QColor& dark = colors::ink);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QImage m_modules;
    QColor m_dark;
};

} // namespace ui
