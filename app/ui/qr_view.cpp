#include "app/ui/qr_view.h"

#include <QPainter>

#include <memory>

#include <qrencode.h>

namespace ui {

QrView::QrView(const QString& text, int size, QWidget* parent, const QColor& dark)
    : QWidget(parent)
    , m_dark(dark) {
    setFixedSize(size, size);
    setText(text);
}

void QrView::setText(const QString& text) {
    m_text = text;
    m_modules = render(text, 2, m_dark);
    setAccessibleName(QStringLiteral("QR-код"));
    setAccessibleDescription(text);
    update();
}

QImage QrView::render(const QString& text, int quietZone, const QColor& dark) {
    // The text's UTF-8 bytes in byte mode, the smallest version that holds them, at level L.
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        bytes.isEmpty()
            ? nullptr
            : QRcode_encodeData(static_cast<int>(bytes.size()),
                                reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_L),
        &QRcode_free);
    if (!code) {
        // No code holds the empty text or more than the largest version takes: show a blank code of
        // the smallest size so the frame around it stays as the screen lays it out.
        QImage blank(21 + 2 * quietZone, 21 + 2 * quietZone, QImage::Format_RGB32);
        blank.fill(colors::paper);
        return blank;
    }
    const int n = code->width;
    QImage image(n + 2 * quietZone, n + 2 * quietZone, QImage::Format_RGB32);
    image.fill(colors::paper);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Bit 0 of each byte is the module's colour; the other bits describe its role.
            if (code->data[y * n + x] & 1)
                image.setPixelColor(x + quietZone, y + quietZone, dark);
        }
    }
    return image;
}

void QrView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colors::paper);
    if (m_modules.isNull())
        return;
    // Whole pixels per module keep the modules sharp; the remainder becomes extra white margin.
    const int side = qMin(width(), height());
    const int scale = qMax(1, side / m_modules.width());
    const int drawn = scale * m_modules.width();
    const QRect target((width() - drawn) / 2, (height() - drawn) / 2, drawn, drawn);
    painter.drawImage(target, m_modules);
}

} // namespace ui
