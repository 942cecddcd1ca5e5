#pragma once

#include "app/ui/theme.h"

#include <QColor>
#include <QFrame>

namespace ui {

// A rounded surface (the card colour by default) holding a part of a screen.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr, const QColor& background = colors::surface,
                  const QColor& border = colors::border, int borderWidth = 1, int radius = 16);
    void setColors(const QColor& background, const QColor& border, int borderWidth = 1);

private:
    int m_radius;
};

} // namespace ui
