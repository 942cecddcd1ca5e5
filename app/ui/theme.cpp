/*
 * Gives the application its look through a palette, a default font and one style sheet.
 * Theme::apply() installs them, and styleSheet() fills the colours and sizes into a template.
 * After that a widget picks its rules by its object name or its "role" property, which setRole()
 * writes and the sheet's selectors match; label() creates labels with a role already set. Fonts
 * can also be set directly on a widget, and setRole() takes care to keep such a font when it
 * polishes the widget again.
 */
#include "app/ui/theme.h"

#include "app/ui/plain_text.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include <utility>

namespace ui {

namespace {

// Families are tried in order for each character, so emoji come from the last one only when
// neither text font has the glyph.
const QStringList kTextFamilies{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Noto Color Emoji")};
// A symbol such as an arrow may also have a plain glyph in a text font; with the emoji font in
// front, its own glyph wins.
const QStringList kEmojiFirstFamilies{QStringLiteral("Noto Color Emoji"), QStringLiteral("Noto Sans"),
                                      QStringLiteral("DejaVu Sans")};

} // namespace

// HexRgb gives "#rrggbb" and drops the alpha: red 255, green 0, blue 128 becomes "#ff0080"
// whatever the opacity. Translucent washes in the sheet therefore use "@accentRgb" with an alpha
// of their own.
QString css(const QColor& color) {
    return color.name(QColor::HexRgb);
}

// Sizes are in pixels, not points, the same unit the style sheet uses for its font sizes.
QFont textFont(int pixelSize, QFont::Weight weight, qreal letterSpacing) {
    QFont f;
    f.setFamilies(kTextFamilies);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    // Zero leaves the font's spacing untouched; other values are added between letters in pixels,
    // and a negative one draws them closer.
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QFont monoFont(int pixelSize) {
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    // The hint lets Qt choose another fixed-width font when the named family is not installed.
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    return f;
}

// Looks at the first character only, so an emoji further on does not count. The ranges are
// inclusive and wider than emoji alone: a plain arrow, U+2192, is accepted as well.
bool startsWithEmoji(const QString& text) {
    if (text.isEmpty())
        return false;
    // Emoji above U+FFFF take two UTF-16 units, so text.at(0) would give only half of one. After
    // the conversion U+1F600 is a single value and falls into the second range.
    const char32_t first = text.toUcs4().value(0);
    return (first >= 0x2190 && first <= 0x2BFF) || (first >= 0x1F000 && first <= 0x1FAFF);
}

// Only the families change; size, weight and spacing stay as the widget has them. Call it again
// whenever the text changes, since a text without a leading emoji needs the normal order back. It
// sets the font explicitly, so a size meant for the widget must be set before this call or built
// on the font it leaves.
void preferEmojiFont(QWidget* widget, const QString& text) {
    QFont f = widget->font();
    f.setFamilies(startsWithEmoji(text) ? kEmojiFirstFamilies : kTextFamilies);
    widget->setFont(f);
}

// These strings are the values the sheet compares in its [role="..."] selectors, with upper and
// lower case as written. A name changed here must change there too, or the widget silently loses
// its colour. A new TextRole needs both a case here and a rule in the sheet.
QString roleName(TextRole role) {
    switch (role) {
    case TextRole::Title:
        return QStringLiteral("title");
    case TextRole::Body:
        return QStringLiteral("body");
    case TextRole::Soft:
        return QStringLiteral("soft");
    case TextRole::Note:
        return QStringLiteral("note");
    case TextRole::Muted:
        return QStringLiteral("muted");
    case TextRole::Faint:
        return QStringLiteral("faint");
    case TextRole::Amount:
        return QStringLiteral("amount");
    case TextRole::Accent:
        return QStringLiteral("accent");
    case TextRole::Error:
        return QStringLiteral("error");
    case TextRole::Warning:
        return QStringLiteral("warning");
    case TextRole::Success:
        return QStringLiteral("success");
    case TextRole::OnAccent:
        return QStringLiteral("onAccent");
    }
    // Reached only for a value without a case above; no selector in the sheet matches the result.
    return {};
}

// The new label is not polished yet, so setRole() only stores the property and the first polish
// applies the colour.
QLabel* label(const QString& text, TextRole role, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    setRole(l, role);
    return l;
}

QLabel* label(const QString& text, TextRole role, const QFont& font, QWidget* parent) {
    QLabel* l = label(text, role, parent);
    // The font comes after the role and is set on the label itself, so it stays when the role
    // changes later.
    l->setFont(font);
    return l;
}

void setRole(QWidget* widget, TextRole role) {
    setRole(widget, roleName(role));
}

// Takes any string, so widgets can also use roles that roleName() does not produce, such as "tab",
// "chip" or "divider".
void setRole(QWidget* widget, const QString& role) {
    // Polishing is costly, so an unchanged role ends here and callers may set it on every refresh.
    if (widget->property("role").toString() == role)
        return;
    widget->setProperty("role", role);
    // Property selectors are matched when a widget is polished, so a widget on screen is polished
    // again for a change to show. One not yet polished is left alone: its first polish reads the role,
    // and an early polish would make a later one undo the font the widget is given after it.
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    // Polishing again puts back the font the widget had when first polished; keep the one it has now.
    const bool ownFont = widget->testAttribute(Qt::WA_SetFont);
    // Copied before unpolish(), which can already change the font. It is put back only if it was
    // set on the widget itself; an inherited font is left to the parents and the style.
    const QFont font = widget->font();
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    if (ownFont && widget->font() != font)
        widget->setFont(font);
    widget->update();
}

// Rules find their widgets by class, object name and property, so renaming any of these in a
// screen breaks its styling without an error. The same role can look different by place: "error"
// colours any label's text, while QLabel#chainBadge[role="error"] is more specific and adds a
// background. The namespace in a class selector is written with dashes, as in ui--RootView.
QString Theme::styleSheet() {
    // "@name" stands for the palette colour of that name, "@size.name" for a size of the type scale.
    QString sheet = QStringLiteral(R"(
QWidget { color: @text; }
QWidget#screen, ui--RootView, QWidget#rootView, QWidget#titleBar { background: @background; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QLineEdit, QPlainTextEdit {
    background: @surface; border: 1px solid @border; border-radius: 12px;
    padding: 12px 14px; color: @text; font-size: @size.lead;
    selection-background-color: @accent; selection-color: @onAccent;
}
QLineEdit:focus, QPlainTextEdit:focus { border: 1px solid @accent; }
QLineEdit[error="true"] { border: 1px solid @danger; }
QPushButton#primary {
    background: @accent; color: @onAccent; border: none; border-radius: 12px;
    font-size: @size.heading; font-weight: 600; min-height: 52px; max-height: 52px;
}
QPushButton#primary:disabled { background: @accentDisabled; color: @onAccent; }
QPushButton#primary:focus { outline: none; border: 2px solid @text; }
QPushButton#text { background: transparent; border: none; color: @accent; font-size: @size.lead; font-weight: 600;
    padding: 8px 12px; }
QPushButton#text:focus { text-decoration: underline; }
QToolButton { background: transparent; border: none; border-radius: 8px; padding: 4px; }
QToolButton:hover { background: @surface; }
QToolButton:focus { border: 1px solid @accent; }
QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }
QScrollBar::handle:vertical { background: @border; border-radius: 3px; min-height: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
QToolTip { background: @surface; color: @text; border: 1px solid @border; }
QMenu { background: @surface; color: @text; border: 1px solid @border; }
QMenu::item:selected { background: @border; }

QLabel[role="title"] { color: @accent; background: transparent; }
QLabel[role="body"] { color: @text; background: transparent; }
QLabel[role="soft"] { color: @textSoft; background: transparent; }
QLabel[role="note"] { color: @textNote; background: transparent; }
QLabel[role="muted"] { color: @textMuted; background: transparent; }
QLabel[role="faint"] { color: @textFaint; background: transparent; }
QLabel[role="legendDot"] { background: @accent; border-radius: 4px; }
QLabel[role="amount"] { color: @accent; background: transparent; }
QLabel[role="accent"] { color: @accent; background: transparent; }
QLabel[role="error"] { color: @danger; background: transparent; }
QLabel[role="warning"] { color: @warning; background: transparent; }
QLabel[role="success"] { color: @success; background: transparent; }
QLabel[role="onAccent"] { color: @onAccent; background: transparent; }

QFrame[role="divider"] { background: @border; border: none; }
QWidget#dialogPanel { background: @surface; border-radius: 16px; }
QFrame#messageBar { border-radius: 8px; }
QFrame#messageBar[role="success"] { background: @successBar; }
QFrame#messageBar[role="error"] { background: @errorBar; }
QFrame#messageBar[role="neutral"] { background: @neutralBar; }
QLabel#chainBadge { border-radius: 8px; padding: 2px 8px; }
QLabel#chainBadge[role="success"] { color: @success; background: @successBar; }
QLabel#chainBadge[role="error"] { color: @danger; background: @errorBar; }
QLabel#coverageIcon[role="backed"], QLabel#coverageText[role="backed"] { color: @successCalm; background: transparent; }
QLabel#coverageIcon[role="partial"], QLabel#coverageText[role="partial"] { color: @accent; background: transparent; }
QFrame#qrFrame { background: @paper; border-radius: 16px; }
QLabel[role="stepNumber"] { color: @onAccent; background: @accent; border-radius: 12px; }
QProgressBar#updateProgress { background: @border; border: none; border-radius: 4px; }
QProgressBar#updateProgress::chunk { background: @accent; border-radius: 4px; }
HistoryScreen { background: @background; }
QPushButton[role="tab"] { color: @textMuted; background: transparent; border: none;
    border-bottom: 2px solid transparent; }
QPushButton[role="tab"]:checked { color: @accent; border-bottom: 2px solid @accent; }
QLineEdit[role="search"] { background: @surface; color: @text; border: none; border-radius: 12px; padding: 0 4px; }
QScrollArea[role="chipRow"] { background: transparent; }
QScrollArea[role="chipRow"] QScrollBar:horizontal { height: 4px; background: transparent; }
QScrollArea[role="chipRow"] QScrollBar::handle:horizontal { background: @border; border-radius: 2px; min-width: 24px; }
QScrollArea[role="chipRow"] QScrollBar::add-line:horizontal,
QScrollArea[role="chipRow"] QScrollBar::sub-line:horizontal { width: 0; }
QLabel#avatar { color: @accent; background: rgba(@accentRgb, 40); border: 1px solid @accent; border-radius: 21px; }
QToolButton[role="floatingAction"] { background: @accent; border-radius: 16px; }
QToolButton[role="floatingAction"]:hover { background: @accentHover; }
QToolButton[role="floatingAction"]:focus { border: 2px solid @text; }
QWidget#seedPhraseBox { background: @background; border: 1px solid @border; border-radius: 12px; }
QWidget#seedPhraseBox QLabel { background: @surface; border: 1px solid @border; border-radius: 8px; padding: 4px 8px;
    color: @text; }
QPushButton[role="scannerSource"] { background: rgba(0, 0, 0, 150); color: @text; border: 1px solid @outlineQuiet;
    border-radius: 10px; padding: 10px 12px; font-size: @size.note; }
QPushButton[role="scannerSource"]:focus { border-color: @accent; }
QToolButton[role="scannerClose"] { background: rgba(0, 0, 0, 128); border-radius: 10px; }
QToolButton[role="scannerClose"]:focus { border: 1px solid @accent; }
QToolButton[role="squareAction"] { background: @surface; border: 1px solid @border; border-radius: 12px; }
QToolButton[role="squareAction"]:hover { background: @surfaceHover; }
QToolButton[role="squareAction"]:focus { border-color: @accent; }
QFrame#seedNotice { background: @accentWash; border: 1px solid @accent; border-radius: 12px; }
QFrame#modeSwitch { background: @surface; border-radius: 12px; }
QFrame#modeSwitch QPushButton#modeTab { border: none; border-radius: 10px; background: transparent; color: @textMuted;
    font-size: @size.base; }
QFrame#modeSwitch QPushButton#modeTab:checked { background: @accent; color: @onAccent; font-weight: 600; }
QFrame#modeSwitch QPushButton#modeTab:focus { text-decoration: underline; }
QFrame#suggestions { background: @surface; border: 1px solid @border; border-radius: 8px; }
QFrame#suggestions QPushButton { background: transparent; border: none; color: @accent; font-size: @size.note;
    text-align: left; padding: 7px 12px; }
QFrame#suggestions QPushButton:hover, QFrame#suggestions QPushButton:focus { background: @border; }
QLabel[role="activeMark"] { color: @onAccent; background: @accent; border-radius: 6px; padding: 1px 6px; }
QPushButton#shortAddress { color: @textMuted; background: transparent; border: none; padding: 0; text-align: left; }
QPushButton#shortAddress:focus { text-decoration: underline; }
QLabel[role="walletBadgeActive"] { color: @accent; background: rgba(@accentRgb, 51); border: 1px solid @accent;
    border-radius: 20px; }
QLabel[role="walletBadge"] { color: @textMuted; background: @border; border: 1px solid @outlineQuiet;
    border-radius: 20px; }
QPushButton[role="chipSelected"] { color: @accent; background: rgba(@accentRgb, 15%); border: 1px solid @accent;
    border-radius: 17px; padding: 0 11px; }
QPushButton[role="chip"] { color: @textMuted; background: @surface; border: 1px solid @outline;
    border-radius: 17px; padding: 0 11px; }
QWidget#qrFrame[role="compact"] { background: @paper; border-radius: 12px; }
)");
    // Each entry is replaced as plain text from top to bottom. If "@outline" came before
    // "@outlineQuiet", the longer name would turn into "#rrggbbQuiet", which is no colour. A new
    // palette colour used in the sheet needs an entry here, above every name that is the start of
    // its own; without one, its "@name" stays in the sheet as it is.
    const std::pair<const char*, const QColor*> names[] = {
        {"@background", &colors::background},
        {"@surfaceDeep", &colors::surfaceDeep},
        {"@surfaceHover", &colors::surfaceHover},
        {"@surface", &colors::surface},
        {"@border", &colors::border},
        {"@paper", &colors::paper},
        {"@accentDeep", &colors::accentDeep},
        {"@outlineQuiet", &colors::outlineQuiet},
        {"@outline", &colors::outline},
        {"@accentDisabled", &colors::accentDisabled},
        {"@accentHover", &colors::accentHover},
        {"@accentWash", &colors::accentWash},
        {"@accent", &colors::accent},
        {"@onAccent", &colors::onAccent},
        {"@textSoft", &colors::textSoft},
        {"@textNote", &colors::textNote},
        {"@textMuted", &colors::textMuted},
        {"@textFaint", &colors::textFaint},
        {"@text", &colors::text},
        {"@successBar", &colors::successBar},
        {"@errorBar", &colors::errorBar},
        {"@neutralBar", &colors::neutralBar},
        {"@successCalm", &colors::successCalm},
        {"@success", &colors::success},
        {"@danger", &colors::danger},
        {"@warning", &colors::warning},
    };
    // Longer names first in the table, so "@surface" does not eat the start of "@surfaceDeep".
    // "@accentRgb" is the accent as "r, g, b", for washes of it with an alpha.
    sheet.replace(QLatin1String("@accentRgb"), QStringLiteral("%1, %2, %3")
                                                   .arg(colors::accent.red())
                                                   .arg(colors::accent.green())
                                                   .arg(colors::accent.blue()));
    // "@accentRgb" must be gone by now, because "@accent" would match its beginning. The "@size."
    // names pass through this loop untouched, as no colour name is the start of one.
    for (const auto& [name, color] : names)
        sheet.replace(QLatin1String(name), css(*color));
    // "@size.name" is that size of the type scale, in pixels.
    const std::pair<const char*, int> sizes[] = {
        {"@size.note", type::note},
        {"@size.base", type::base},
        {"@size.lead", type::lead},
        {"@size.heading", type::heading},
    };
    // A size of 16 becomes "16px". Only the sizes listed above can be used in the sheet.
    for (const auto& [name, pixels] : sizes)
        sheet.replace(QLatin1String(name), QStringLiteral("%1px").arg(pixels));
    return sheet;
}

// The palette serves what the sheet has no rule for, such as placeholder text and links, and what
// widgets paint from it themselves. setColor() without a group sets the active, inactive and
// disabled colours alike, so a disabled widget looks different only where the sheet says so, as it
// does for the primary button.
void Theme::apply(QApplication& app) {
    QPalette palette;
    palette.setColor(QPalette::Window, colors::background);
    palette.setColor(QPalette::WindowText, colors::text);
    palette.setColor(QPalette::Base, colors::surface);
    palette.setColor(QPalette::AlternateBase, colors::surfaceDeep);
    palette.setColor(QPalette::Text, colors::text);
    palette.setColor(QPalette::Button, colors::accent);
    palette.setColor(QPalette::ButtonText, colors::onAccent);
    palette.setColor(QPalette::Highlight, colors::accent);
    palette.setColor(QPalette::HighlightedText, colors::onAccent);
    palette.setColor(QPalette::PlaceholderText, colors::textMuted);
    palette.setColor(QPalette::ToolTipBase, colors::surface);
    palette.setColor(QPalette::ToolTipText, colors::text);
    palette.setColor(QPalette::Link, colors::accent);
    app.setPalette(palette);
    app.setFont(textFont(type::base));
    app.setStyleSheet(styleSheet());
    installPlainTextLabels(app);
}

// The comparison is exact and case-sensitive: "mint" gives the success colour, while "Mint", an
// empty text or an unknown type falls through to the muted one. Being defined as a member of
// colors, the function can name the palette colours without a prefix.
QColor colors::forTransactionType(const QString& type) {
    if (type == QLatin1StringView("mint"))
        return success;
    if (type == QLatin1StringView("admin_mint"))
        return accent;
    if (type == QLatin1StringView("transfer"))
        return info;
    return textMuted;
}

} // namespace ui
