#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QWidget;

namespace ui {

// The one place the wallet's look is defined: dark surfaces, gold accent with black on it.
namespace colors {
inline const QColor background{0x0A, 0x0A, 0x0A};
inline const QColor gold{0xD4, 0xAF, 0x37};
inline const QColor secondary{0xB8, 0x96, 0x0C};
inline const QColor error{0xCF, 0x66, 0x79};
inline const QColor surface{0x1A, 0x1A, 0x1A};
inline const QColor surfaceDeep{0x12, 0x12, 0x12};
inline const QColor border{0x2A, 0x2A, 0x2A};
inline const QColor grey{0x88, 0x88, 0x88};
inline const QColor fieldError{0xFF, 0x44, 0x44};
inline const QColor successBar{0x1A, 0x3A, 0x1A};
inline const QColor errorBar{0x3A, 0x1A, 0x1A};
inline const QColor neutralBar{0x1A, 0x1A, 0x1A};
inline const QColor green{0x44, 0xFF, 0x44};
} // namespace colors

inline constexpr int kRadius = 12;
inline constexpr int kButtonHeight = 52;

class Theme {
public:
    // Palette, style sheet and fonts for the whole application.
    static void apply(QApplication& app);
    static QString styleSheet();
};

// A font of the given pixel size and weight; letter spacing in pixels.
QFont textFont(int pixelSize, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0);
// A monospace font for addresses.
QFont monoFont(int pixelSize);
// Texts that begin with an emoji must take the colour emoji face first (Qt 6.4 ignores U+FE0F).
void preferEmojiFont(QWidget* widget, const QString& text);
bool startsWithEmoji(const QString& text);
// "#RRGGBB" for style sheets.
QString css(const QColor& color);

} // namespace ui
