#include "app/ui/theme.h"

#include "app/ui/plain_text.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace ui {

namespace {

const QStringList kTextFamilies{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Noto Color Emoji")};
const QStringList kEmojiFirstFamilies{QStringLiteral("Noto Color Emoji"), QStringLiteral("Noto Sans"),
                                      QStringLiteral("DejaVu Sans")};

} // namespace

QString css(const QColor& color) {
    return color.name(QColor::HexRgb);
}

QFont textFont(int pixelSize, QFont::Weight weight, qreal letterSpacing) {
    QFont f;
    f.setFamilies(kTextFamilies);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QFont monoFont(int pixelSize) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    return f;
}

bool startsWithEmoji(const QString& text) {
    if (text.isEmpty())
        return false;
    const char32_t first = text.toUcs4().value(0);
    return (first >= 0x2190 && first <= 0x2BFF) || (first >= 0x1F000 && first <= 0x1FAFF);
}

void preferEmojiFont(QWidget* widget, const QString& text) {
    QFont f = widget->font();
    f.setFamilies(startsWithEmoji(text) ? kEmojiFirstFamilies : kTextFamilies);
    widget->setFont(f);
}

QString Theme::styleSheet() {
    return QStringLiteral(R"(
QWidget { color: #FFFFFF; }
QWidget#screen, ui--RootView { background: #0A0A0A; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QLineEdit, QPlainTextEdit {
    background: #1A1A1A; border: 1px solid #2A2A2A; border-radius: 12px;
    padding: 12px 14px; color: #FFFFFF; font-size: 15px;
    selection-background-color: #D4AF37; selection-color: #000000;
}
QLineEdit:focus, QPlainTextEdit:focus { border: 1px solid #D4AF37; }
QLineEdit[error="true"] { border: 1px solid #FF4444; }
QPushButton#primary {
    background: #D4AF37; color: #000000; border: none; border-radius: 12px;
    font-size: 16px; font-weight: 600; min-height: 52px; max-height: 52px;
}
QPushButton#primary:disabled { background: #8A7424; color: #000000; }
QPushButton#primary:focus { outline: none; border: 2px solid #FFFFFF; }
QPushButton#text { background: transparent; border: none; color: #D4AF37; font-size: 15px; font-weight: 600;
    padding: 8px 12px; }
QPushButton#text:focus { text-decoration: underline; }
QToolButton { background: transparent; border: none; border-radius: 8px; padding: 4px; }
QToolButton:hover { background: #1A1A1A; }
QToolButton:focus { border: 1px solid #D4AF37; }
QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }
QScrollBar::handle:vertical { background: #2A2A2A; border-radius: 3px; min-height: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
QToolTip { background: #1A1A1A; color: #FFFFFF; border: 1px solid #2A2A2A; }
QMenu { background: #1A1A1A; color: #FFFFFF; border: 1px solid #2A2A2A; }
QMenu::item:selected { background: #2A2A2A; }
)");
}

void Theme::apply(QApplication& app) {
    QPalette palette;
    palette.setColor(QPalette::Window, colors::background);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, colors::surface);
    palette.setColor(QPalette::AlternateBase, colors::surfaceDeep);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, colors::gold);
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Highlight, colors::gold);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::PlaceholderText, colors::grey);
    palette.setColor(QPalette::ToolTipBase, colors::surface);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Link, colors::gold);
    app.setPalette(palette);
    app.setFont(textFont(14));
    app.setStyleSheet(styleSheet());
    installPlainTextLabels(app);
}

} // namespace ui
