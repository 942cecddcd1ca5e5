/*
 * Builds one row of the history list from a transaction: a tinted type icon, three lines of text
 * and the signed amount. All the work happens in the constructor, which keeps no copy of the
 * record, so a changed record needs a new card. The record's direction relative to the given
 * address picks the arrow and the colour of the amount.
 */
#include "app/screens/history_screen/record_card.h"

#include "app/history/history_records.h"
#include "app/ui/elided_label.h"
#include "app/ui/icons.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace history {

namespace {

// Type, counterpart and date come from the node and may be of any length: they are cut with an
// ellipsis so the amount beside them always stays whole.
QLabel* line(const QString& text, const QFont& font, ui::TextRole role, QWidget* parent, bool elide = true) {
    QLabel* label = elide ? new ui::ElidedLabel(text, parent) : new QLabel(text, parent);
    label->setFont(font);
    ui::setRole(label, role);
    // Plain text keeps QLabel from guessing the format, so markup inside a node's string is shown
    // as written instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ui::Icon typeIcon(const QString& type, const QString& to, const QString& address) {
    if (type != QLatin1StringView("transfer"))
        return ui::Icon::AddCircleOutline;
    // The recipient alone decides, so a transfer from an address to itself gets the downward
    // arrow.
    return to == address ? ui::Icon::ArrowDownward : ui::Icon::ArrowUpward;
}

RecordCard::RecordCard(const Transaction& record, const QString& address, QWidget* parent)
    : ui::Card(parent, ui::colors::surface, ui::colors::border, 1, ui::kRadius) {
    const QString type = record.type;
    const QColor color = ui::colors::forTransactionType(type);
    const bool positive = addsToBalance(record, address);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);

    auto* circle = new ui::IconLabel(this);
    circle->setObjectName(QStringLiteral("typeIcon"));
    circle->setFixedSize(44, 44);
    circle->setFont(ui::Icons::font(22));
    circle->setIcon(typeIcon(type, record.to, address));
    // The radius of 22 is half of the fixed 44 pixel side, which turns the square label into a
    // circle. The background repeats the icon's colour at 15% opacity.
    circle->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2, %3, %4, 15%); border-radius: 22px;")
                              .arg(ui::css(color))
                              .arg(color.red())
                              .arg(color.green())
                              .arg(color.blue()));
    row->addWidget(circle, 0, Qt::AlignVCenter);

    const QString label = typeLabel(type);
    const QString counterpart = counterpartLine(record, address);
    const QString date = formatDate(record.timestamp);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(line(label, ui::textFont(ui::type::lead, QFont::Medium), ui::TextRole::Body, this));
    texts->addWidget(line(counterpart, ui::textFont(ui::type::small), ui::TextRole::Muted, this));
    texts->addWidget(line(date, ui::textFont(ui::type::caption), ui::TextRole::Faint, this));
    // The stretch of 1 gives the texts the width left over by the icon and the amount.
    row->addLayout(texts, 1);

    const QString amount = signedAmountText(record, address);
    const ui::TextRole amountRole = positive ? ui::TextRole::Success : ui::TextRole::Error;
    QLabel* amountLabel = line(amount, ui::textFont(ui::type::base, QFont::Bold), amountRole, this, false);
    amountLabel->setObjectName(QStringLiteral("amount"));
    row->addWidget(amountLabel, 0, Qt::AlignVCenter);

    // Built from the full strings, so an ellipsis on the card does not shorten what a screen
    // reader announces.
    setAccessibleName(QStringList{label, counterpart, date, amount}.join(QStringLiteral(", ")));
}

} // namespace history
