/*
 * One wallet's row in the list: a button that paints its own background and border and lays out
 * the badge, name, short address and balance on top. The constructor fixes index and address;
 * afterwards the owner changes only the active mark and the balance, through setActive and
 * setBalance. Both paths end in describe, which keeps the spoken description equal to what is
 * shown. The card's own click and the address button's click are separate signals, so choosing a
 * wallet and copying its address do not mix.
 */
#include "app/screens/wallets_screen/wallet_card.h"

#include "app/services/wallet_service.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kBadge = 40;
constexpr int kRadius = 14;

QLabel* label(const QString& text, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

// The index counts from 0 and the visible number from 1: index 0 gives badge 1 and wallet #1.
WalletCard::WalletCard(int index, const QString& address, QWidget* parent)
    : QAbstractButton(parent)
    , m_index(index)
    , m_address(address)
    , m_badge(label(QString::number(index + 1), ui::textFont(ui::type::lead, QFont::Bold), this))
    , m_name(label(QStringLiteral("Кошелёк #%1").arg(index + 1),
                   ui::textFont(ui::type::lead, QFont::DemiBold), this))
    , m_activeLabel(label(QStringLiteral("Активный"), ui::textFont(ui::type::micro, QFont::DemiBold), this))
    , m_addressButton(new QPushButton(WalletService::shortAddress(address), this))
    , m_balance(label(WalletService::formatBalance(0), ui::textFont(ui::type::heading, QFont::Bold), this))
    , m_unit(label(QStringLiteral("VRNT"), ui::textFont(ui::type::caption), this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_name->text());

    m_badge->setFixedSize(kBadge, kBadge);
    m_badge->setAlignment(Qt::AlignCenter);

    ui::setRole(m_activeLabel, QStringLiteral("activeMark"));

    m_addressButton->setObjectName(QStringLiteral("shortAddress"));
    m_addressButton->setFont(ui::monoFont(ui::type::small));
    m_addressButton->setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, but a mouse click on it does not take the keyboard focus.
    m_addressButton->setFocusPolicy(Qt::TabFocus);
    m_addressButton->setToolTip(QStringLiteral("Копировать адрес"));
    m_addressButton->setAccessibleName(m_addressButton->text());
    m_addressButton->setAccessibleDescription(QStringLiteral("Копировать адрес"));
    // The inner button consumes the click, so the card's clicked signal is not sent and copying
    // does not switch the wallet. The signal carries the full address, not the shortened text on
    // the button.
    connect(m_addressButton, &QPushButton::clicked, this, [this] { Q_EMIT copyRequested(m_address); });

    ui::setRole(m_unit, ui::TextRole::Muted);
    m_balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_unit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_activeLabel);
    nameRow->addStretch(1);
    middle->addLayout(nameRow);
    middle->addWidget(m_addressButton, 0, Qt::AlignLeft);
    row->addLayout(middle, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(m_balance);
    right->addWidget(m_unit);
    row->addLayout(right);

    // setActive returns early when nothing changes, so a card that stays in its first state would
    // otherwise never get its roles.
    restyle();
}

QString WalletCard::balanceText() const {
    return m_balance->text();
}

void WalletCard::setActive(bool active) {
    // WalletsScreen::render calls this for every card each time; the styles are renewed only for
    // those whose state changed.
    if (active == m_active)
        return;
    m_active = active;
    restyle();
}

void WalletCard::setBalance(double balance) {
    m_balance->setText(WalletService::formatBalance(balance));
    // Must follow setText, because describe reads the balance back from the label.
    describe();
}

// Screen readers hear the balance and the active mark with the card's name.
void WalletCard::describe() {
    setAccessibleDescription(m_balance->text() + QStringLiteral(" VRNT") +
                             (m_active ? QStringLiteral(", активный") : QString()));
}

// The vertical size policy is Fixed, so this height is the height the card gets. It relies on the
// layout installed by the constructor.
QSize WalletCard::sizeHint() const {
    return layout()->sizeHint();
}

void WalletCard::restyle() {
    ui::setRole(m_name, m_active ? ui::TextRole::Title : ui::TextRole::Body);
    ui::setRole(m_balance, m_active ? ui::TextRole::Amount : ui::TextRole::Body);
    // The badge is kBadge pixels square; the style sheet rounds it into a circle.
    ui::setRole(m_badge, m_active ? QStringLiteral("walletBadgeActive") : QStringLiteral("walletBadge"));
    m_activeLabel->setVisible(m_active);
    describe();
    // Border and background are drawn in paintEvent from m_active, not by the roles set above, so
    // a repaint has to be requested.
    update();
}

void WalletCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal border = m_active ? 2 : 1;
    // A pen is centred on its path, so the box shrinks by half the border width; otherwise the
    // outer half would be cut off at the widget's edge. An active card of 300 by 70 gets a box
    // from (1, 1) to (299, 69), an inactive one moves in by 0.5.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(m_active ? ui::colors::accent : ui::colors::border, border));
    painter.setBrush(m_active ? ui::colors::accentSurface : ui::colors::surface);
    painter.drawRoundedRect(box, kRadius, kRadius);
    if (hasFocus()) {
        QColor ring = ui::colors::text;
        ring.setAlpha(0x60);
        painter.setPen(QPen(ring, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // The focus ring lies 3 pixels inside the box, and its radius shrinks by the same 3, from
        // 14 to 11, so its corners run parallel to the border. The brush is off so that the ring
        // does not paint over the background.
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), kRadius - 3, kRadius - 3);
    }
}
