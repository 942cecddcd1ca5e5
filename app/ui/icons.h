#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QString>

#include <optional>

class QToolButton;
class QWidget;

namespace ui {

// Glyphs of the Material Icons font (codepoints of the font's own map).
enum class Icon : char16_t {
    ArrowBack = 0xe5c4,
    ArrowUpward = 0xe5d8,
    ArrowDownward = 0xe5db,
    Contacts = 0xe0ba,
    QrCode = 0xef6b,
    QrCodeScanner = 0xf206,
    History = 0xe889,
    Wallet = 0xe850,
    CurrencyExchange = 0xeb70,
    Refresh = 0xe5d5,
    Logout = 0xe9ba,
    Visibility = 0xe8f4,
    VisibilityOff = 0xe8f5,
    Copy = 0xe14d,
    Paste = 0xe14f,
    Verified = 0xef76,
    Info = 0xe88e,
    Close = 0xe5cd,
    Search = 0xe8b6,
    Clear = 0xe14c,
    Add = 0xe145,
    PersonAdd = 0xe7fe,
    Edit = 0xe3c9,
    Delete = 0xe872,
    Send = 0xe163,
    SwapVert = 0xe8d5,
    Download = 0xe2c4,
    CheckCircle = 0xe86c,
    Warning = 0xe002,
    Image = 0xe3f4,
    Person = 0xe7fd,
    CallMade = 0xe0b2,
    CallReceived = 0xe0b5,
    AddCircle = 0xe147,
    ShowChart = 0xe6e1,
    Key = 0xe73c,
    ChevronRight = 0xe5cc,
    List = 0xe896,
    SearchOff = 0xea76,
    AddCircleOutline = 0xe148,
};

class Icons {
public:
    static QString family();
    static QString glyph(Icon icon);
    static QFont font(int pixelSize);
    static QIcon icon(Icon icon, const QColor& color, int pixelSize = 24);
    static QPixmap pixmap(Icon icon, const QColor& color, int pixelSize, qreal devicePixelRatio = 1.0);
};

// A decoration drawing one glyph in the label's style-sheet colour, over the label's own
// background and frame. The glyph is painted, never the label's text: a screen reader would read a
// private-use character aloud as noise, so the label has no text and no spoken name of its own (the
// words beside it say what it means).
class IconLabel : public QLabel {
public:
    explicit IconLabel(QWidget* parent = nullptr);
    void setIcon(Icon icon);
    std::optional<Icon> icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Icon> m_icon;
};

// An IconLabel of the given glyph, colour and size.
IconLabel* iconLabel(Icon icon, const QColor& color, int pixelSize, QWidget* parent = nullptr);
// An icon-only button; the tooltip is also its accessible name.
QToolButton* iconButton(Icon icon, const QString& tooltip, const QColor& color, QWidget* parent = nullptr,
                        int pixelSize = 24);

} // namespace ui
