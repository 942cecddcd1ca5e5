#pragma once

#include "app/ui/card.h"

#include <QString>

#include <functional>

class QLabel;
class QScrollArea;
class QWidget;

// View parts the buy and sell screens share: the confirmation rows and note, the tappable box and
// the scrolling body.
namespace exchange {

inline constexpr double kVrntPerUsdt = 10.0;

// The warning under both confirmation summaries.
QLabel* irreversibleNote();
// "1 USDT = 10 VRNT" (the rate with no decimals).
QString rateText();

// A card that runs an action when clicked anywhere on it.
class ClickableCard : public ui::Card {
    Q_OBJECT
public:
    ClickableCard(QWidget* parent, std::function<void()> action);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_action;
};

// A frameless, vertically scrolling area whose content follows the screen's width.
QScrollArea* scrollBody(QWidget* parent, QWidget* content);

} // namespace exchange
