#pragma once

#include <QColor>
#include <QFrame>

namespace ui {

// A rounded surface (#1A1A1A by default) holding a part of a screen.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr, const QColor& background = QColor(0x1A, 0x1A, 0x1A),
                  const QColor& border = QColor(0x2A, 0x2A, 0x2A), int borderWidth = 1, int radius = 16);
    void setColors(const QColor& background, const QColor& border, int borderWidth = 1);

private:
    int m_radius;
};

} // namespace ui
