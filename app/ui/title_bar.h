#pragma once

#include "app/ui/icons.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace ui {

// The bar on top of a screen: back arrow (when the screen was opened on top), a centred gold title
// (or a custom title widget) and icon actions on the right.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(const QString& title, QWidget* parent = nullptr);

    // The back arrow; shown by default. It runs the navigator's back action.
    void setBackVisible(bool visible);
    QToolButton* addAction(Icon icon, const QString& tooltip, std::function<void()> action);
    void setTitleWidget(QWidget* widget);
    void setTitle(const QString& title);
    QString title() const;

private:
    void balanceColumns();

    QWidget* m_leftColumn = nullptr;
    QWidget* m_rightColumn = nullptr;
    int m_rightActions = 0;
    QHBoxLayout* m_left;
    QHBoxLayout* m_right;
    QHBoxLayout* m_centre;
    QLabel* m_title;
    QToolButton* m_back;
};

} // namespace ui
