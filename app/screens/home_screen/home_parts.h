#pragma once

// View parts of the home screen.

#include "app/ui/icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;

namespace home {

// A tile with a gold icon in a circle above its label; a click anywhere on it runs the action.
class ActionButton : public QAbstractButton {
    Q_OBJECT
public:
    ActionButton(ui::Icon icon, const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ui::Icon m_icon;
    bool m_hovered = false;
};

// A label on the left in grey and a value on the right in white.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    InfoRow(const QString& label, const QString& value, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* m_value;
};

// The coverage percent as shown: clamped to 0..100, one decimal, "%".
QString coverageText(double percent);

} // namespace home
