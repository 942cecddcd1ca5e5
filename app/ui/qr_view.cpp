#include "app/ui/qr_view.h"

#include <QPainter>

#include <exception>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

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
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(0);
    writer.setEncoding(ZXing::CharacterSet::UTF8);
    ZXing::BitMatrix matrix;
    try {
        matrix = writer.encode(text.toStdWString(), 0, 0);
    } catch (const std::exception&) {
        // ZXing encodes no empty text and nothing past the largest version: show a blank code
        // of the smallest size so the frame around it stays as the screen lays it out.
        QImage blank(21 + 2 * quietZone, 21 + 2 * quietZone, QImage::Format_RGB32);
        blank.fill(Qt::white);
        return blank;
    }
    const int n = matrix.width();
    QImage image(n + 2 * quietZone, matrix.height() + 2 * quietZone, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < n; ++x) {
            if (matrix.get(x, y))
                image.setPixelColor(x + quietZone, y + quietZone, dark);
        }
    }
    return image;
}

void QrView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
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
