#pragma once

#include <QLabel>

namespace ui {

// A one-line label that cuts its text with an ellipsis when it does not fit, so a long text from
// outside never pushes its neighbours out of a row. text() and the spoken name stay whole.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ui
