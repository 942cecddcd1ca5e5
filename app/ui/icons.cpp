#include "app/ui/icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace ui {

QString Icons::family() {
    // The icon font package installs the face as TrueType, WOFF, WOFF2 and EOT, and fontconfig may
    // hand Qt a compressed one, which FreeType unpacks into memory (some 350 KiB) on first use. The
    // TrueType file, registered by its path, is mapped from disk instead; registered last, it is the
    // face Qt uses for the family. Where the file is missing (Windows, where the module brings its
    // fonts), the family is whatever the system provides.
    static const QString name = [] {
        const QString wanted = QStringLiteral("Material Icons");
        const QString file = QStringLiteral(
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
        if (QFile::exists(file)) {
            const QStringList loaded =
                QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file));
            if (!loaded.isEmpty())
                return loaded.first();
        }
        return wanted;
    }();
    return name;
}

QString Icons::glyph(Icon icon) {
    return QString(QChar(static_cast<char16_t>(icon)));
}

QFont Icons::font(int pixelSize) {
    QFont f(family());
    f.setPixelSize(pixelSize);
    return f;
}

QPixmap Icons::pixmap(Icon icon, const QColor& color, int pixelSize, qreal devicePixelRatio) {
    QPixmap pm(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(Icons::font(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph(icon));
    return pm;
}

QIcon Icons::icon(Icon icon, const QColor& color, int pixelSize) {
    // One QIcon per glyph, colour and size for the whole run. Painting an icon leaves its pixmaps in
    // QPixmapCache under their identity, so screens that set a freshly made icon on every render (and
    // refresh every few seconds) would pile up stale entries until the cache's limit. Kept until the
    // process ends, never destroyed after the application object.
    static auto* made = new QHash<quint64, QIcon>;
    const quint64 key = (quint64(static_cast<char16_t>(icon)) << 48) | (quint64(color.rgba()) << 16) |
                        quint64(quint16(pixelSize));
    auto found = made->constFind(key);
    if (found != made->constEnd())
        return *found;
    QIcon result;
    result.addPixmap(pixmap(icon, color, pixelSize, 1.0));
    result.addPixmap(pixmap(icon, color, pixelSize, 2.0));
    made->insert(key, result);
    return result;
}

IconLabel::IconLabel(QWidget* parent)
    : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
}

void IconLabel::setIcon(Icon icon) {
    if (m_icon == icon)
        return;
    m_icon = icon;
    update();
}

void IconLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event); // background and frame of the style sheet; the text is empty
    if (!m_icon)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), static_cast<int>(alignment()), Icons::glyph(*m_icon));
}

IconLabel* iconLabel(Icon icon, const QColor& color, int pixelSize, QWidget* parent) {
    auto* label = new IconLabel(parent);
    label->setFont(Icons::font(pixelSize));
    label->setIcon(icon);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    label->setFixedSize(pixelSize, pixelSize);
    return label;
}

QToolButton* iconButton(Icon icon, const QString& tooltip, const QColor& color, QWidget* parent,
                        int pixelSize) {
    auto* button = new QToolButton(parent);
    button->setIcon(Icons::icon(icon, color, pixelSize));
    button->setIconSize(QSize(pixelSize, pixelSize));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

} // namespace ui
