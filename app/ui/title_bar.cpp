/*
 * Lays out a fixed-height bar as one row: a left column with the back button, a stretching centre
 * with the title, and a right column that collects action buttons. Both side columns get one
 * shared width, recomputed after each added action, so the title stays centred. Back clicks go to
 * the navigator, action clicks to the caller's callback.
 */
#include "app/ui/title_bar.h"

#include "app/ui/navigator.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace ui {

TitleBar::TitleBar(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_left(new QHBoxLayout)
    , m_right(new QHBoxLayout)
    , m_centre(new QHBoxLayout)
    , m_title(new QLabel(title, this)) {
    setObjectName(QStringLiteral("titleBar"));
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(56);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(0);

    m_back = iconButton(Icon::ArrowBack, QStringLiteral("Назад"), colors::accent, this);
    // The navigator is looked up at each click; if there is none, the click does nothing.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->back();
    });
    m_left->addWidget(m_back);
    m_left->setSpacing(0);
    m_right->setSpacing(0);

    m_title->setFont(textFont(type::title, QFont::DemiBold, 1.2));
    setRole(m_title, TextRole::Title);
    m_title->setAlignment(Qt::AlignCenter);
    m_centre->addStretch(1);
    m_centre->addWidget(m_title);
    m_centre->addStretch(1);

    // Left and right columns get the same width so the title stays centred.
    m_leftColumn = new QWidget(this);
    m_leftColumn->setLayout(m_left);
    m_left->setContentsMargins(0, 0, 0, 0);
    m_left->addStretch(1);
    m_rightColumn = new QWidget(this);
    m_rightColumn->setLayout(m_right);
    m_right->setContentsMargins(0, 0, 0, 0);
    // The leading stretch pushes the actions, appended after it, to the right edge.
    m_right->insertStretch(0, 1);
    balanceColumns();
    layout->addWidget(m_leftColumn);
    layout->addLayout(m_centre, 1);
    layout->addWidget(m_rightColumn);
}

// As wide as the side with more buttons needs: a long title with one action beside it
// ("TRON-кошелёк (USDT)") keeps its room inside the 400-pixel window instead of widening the screen.
void TitleBar::balanceColumns() {
    constexpr int kButtonWidth = 48;
    // At least one button's width, since the left column holds the back arrow: no action or one
    // gives 48, two give 96 on both sides.
    const int width = kButtonWidth * std::max(1, m_rightActions);
    m_leftColumn->setFixedWidth(width);
    m_rightColumn->setFixedWidth(width);
}

void TitleBar::setBackVisible(bool visible) {
    // The column keeps its fixed width, so hiding the arrow does not shift the title.
    m_back->setVisible(visible);
}

QToolButton* TitleBar::addAction(Icon icon, const QString& tooltip, std::function<void()> action) {
    QToolButton* button = iconButton(icon, tooltip, colors::accent, this);
    connect(button, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
    m_right->addWidget(button);
    ++m_rightActions;
    balanceColumns();
    return button;
}

void TitleBar::setTitleWidget(QWidget* widget) {
    m_title->hide();
    // Index 1 lies just after the first stretch; the hidden label stays, so title() still returns
    // its text.
    m_centre->insertWidget(1, widget);
}

void TitleBar::setTitle(const QString& title) {
    m_title->setText(title);
}

QString TitleBar::title() const {
    return m_title->text();
}

} // namespace ui
