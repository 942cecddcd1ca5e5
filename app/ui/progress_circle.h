/*
 * Declares a fixed-size widget whose rotation follows its own visibility, so users only show or
 * hide it.
 */
#pragma once

#include "app/ui/theme.h"

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace ui {

// A spinning arc (the indeterminate progress indicator), gold unless told otherwise.
class ProgressCircle : public QWidget {
    Q_OBJECT
public:
    explicit ProgressCircle(int diameter = 36, qreal lineWidth = 3, const QColor& color = colors::accent,
                            QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    qreal m_lineWidth;
    QColor m_color;
    // Owned by this widget as its QObject parent.
    QVariantAnimation* m_spin;
    // Start of the arc in degrees, 0 to 360, written by m_spin's signal.
    int m_angle = 0;
};

} // namespace ui
