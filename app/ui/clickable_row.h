#pragma once

#include <QAbstractButton>
#include <QColor>

// A clickable surface made of child widgets (an address line, a copy chip, a contact card). Its
// children ignore the mouse, so a click anywhere on it is its own.
namespace ui {

class ClickableRow : public QAbstractButton {
    Q_OBJECT
public:
    ClickableRow(const QString& accessibleName, const QColor& background, int radius,
                 QWidget* parent = nullptr, const QColor& border = Qt::transparent);
    // Call once the row's layout is filled.
    void makeChildrenTransparent();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QColor m_border;
    int m_radius;
};

} // namespace ui
