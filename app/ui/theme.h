#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QLabel;
class QWidget;

namespace ui {

// The one place the wallet's look is defined: dark surfaces, gold accent with black on it. Names say
// what a colour is for; widgets take colours from here, never from literals.
namespace colors {
// Surfaces.
inline const QColor background{0x0A, 0x0A, 0x0A}; // window, screens, title bar
inline const QColor surface{0x1A, 0x1A, 0x1A};    // cards, fields, dialogs, menus
inline const QColor surfaceDeep{0x12, 0x12, 0x12};
inline const QColor surfaceHover{0x22, 0x22, 0x22};
inline const QColor surfacePressed{0x24, 0x24, 0x1A};
inline const QColor border{0x2A, 0x2A, 0x2A};         // card borders, dividers, empty tracks
inline const QColor outlineQuiet{0x44, 0x44, 0x44};   // the edge of an idle badge
inline const QColor outline{0x55, 0x55, 0x55};        // the edge of an idle chip
inline const QColor featureSurface{0x16, 0x14, 0x0C}; // the card that leads a screen (the balance)
inline const QColor featureBorder{0x3A, 0x32, 0x14};
inline const QColor paper{0xFF, 0xFF, 0xFF}; // behind QR codes, which need light around them
inline const QColor ink{0x00, 0x00, 0x00};   // QR modules on paper, the scanner around its picture
// The accent and what stands on it.
inline const QColor accent{0xD4, 0xAF, 0x37};
inline const QColor accentDeep{0xB8, 0x96, 0x0C};
inline const QColor accentDisabled{0x8A, 0x74, 0x24};
inline const QColor accentHover{0xE0, 0xBE, 0x4A};
inline const QColor accentWash{0x1A, 0x12, 0x00};    // behind a framed accent notice
inline const QColor accentGlow{0x2A, 0x2A, 0x1A};    // the centre of the splash emblem
inline const QColor accentSurface{0x1A, 0x1A, 0x0A}; // the card of the chosen item
inline const QColor onAccent{0x00, 0x00, 0x00};
// Text.
inline const QColor text{0xFF, 0xFF, 0xFF};
inline const QColor textSoft{0xCC, 0xCC, 0xCC}; // running text under a heading
inline const QColor textNote{0xBB, 0xBB, 0xBB}; // a note beside an icon (the TRON wallet's hint)
inline const QColor textMuted{0x88, 0x88, 0x88};
inline const QColor textFaint{0x66, 0x66, 0x66};
// The least a line can say: chart axes, the icon of an empty list, dates under a record.
inline const QColor textDim{0x55, 0x55, 0x55};
// States.
inline const QColor success{0x44, 0xFF, 0x44};
inline const QColor successCalm{0x44, 0xDD, 0x44}; // a good state that asks for no attention
inline const QColor danger{0xFF, 0x44, 0x44};      // field errors, failures, outgoing amounts
inline const QColor error{0xCF, 0x66, 0x79};
inline const QColor warning{0xFF, 0xA5, 0x00};
inline const QColor info{0x44, 0x88, 0xFF};           // neutral events (transfers)
inline const QColor warningSurface{0x2A, 0x1F, 0x0A}; // a card that warns
inline const QColor warningBorder{0x5A, 0x45, 0x10};
inline const QColor errorBorder{0x5A, 0x2A, 0x2A}; // around a card on the error bar colour
inline const QColor successBar{0x1A, 0x3A, 0x1A};
inline const QColor errorBar{0x3A, 0x1A, 0x1A};
inline const QColor neutralBar{0x1A, 0x1A, 0x1A};

// A node record's type: green for "mint", gold for "admin_mint", blue for "transfer", grey for
// any other.
QColor forTransactionType(const QString& type);
} // namespace colors

// What a label is for; the application style sheet gives each role its colour, so screens set a
// role instead of writing style sheets.
enum class TextRole {
    Title,    // accent headings: the title bar, the brand
    Body,     // plain white text
    Soft,     // running text under a heading
    Note,     // a note beside an icon
    Muted,    // captions, hints, secondary lines
    Faint,    // the least important line of a block
    Amount,   // balances and sums, in the accent
    Accent,   // a notice or a mark in the accent
    Error,    // a failure or a field error
    Warning,  // a caution that is not yet an error
    Success,  // a good state
    OnAccent, // text on an accent background
};

// The type scale in pixels, beside the palette: every text of the program takes one of these.
namespace type {
inline constexpr int micro = 10;       // chart ticks, the active wallet's mark
inline constexpr int caption = 11;     // dates, units, badges
inline constexpr int small = 12;       // secondary lines, a field's error, warnings, addresses
inline constexpr int note = 13;        // notes, hints and field labels
inline constexpr int base = 14;        // the program's text: rows, messages, buttons of a dialog
inline constexpr int lead = 15;        // a list item's name, an empty list's text, what is typed
inline constexpr int heading = 16;     // a card's heading or figure, the primary button
inline constexpr int title = 18;       // the title bar and a screen's own heading
inline constexpr int dialogTitle = 19; // a dialog's heading
// Figures a screen leads with, and the brand.
inline constexpr int amount = 22;      // the amount on the TRON transfer screen
inline constexpr int amountLarge = 24; // the amount on the selling screen
inline constexpr int brand = 28;       // the program's name on the seed screen
inline constexpr int brandLarge = 32;  // the program's name on the splash screen
inline constexpr int balance = 34;     // the home screen's balance
inline constexpr int emblem = 52;      // the letter of the splash emblem
} // namespace type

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

// The name a role has in the style sheet ("muted" selects QLabel[role="muted"]).
QString roleName(TextRole role);
// A label showing `text` in the given role.
QLabel* label(const QString& text, TextRole role, QWidget* parent = nullptr);
QLabel* label(const QString& text, TextRole role, const QFont& font, QWidget* parent = nullptr);
// Sets the widget's style role (a text role, or a name the style sheet selects on, such as
// "divider") and polishes it again, so a change of role shows at once.
void setRole(QWidget* widget, TextRole role);
void setRole(QWidget* widget, const QString& role);

} // namespace ui
