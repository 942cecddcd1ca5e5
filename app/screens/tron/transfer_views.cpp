/*
 * Builds the pieces that the TRON screens put into their own layouts, and the sentence that
 * reports unread balances. The functions keep no state: the widgets go to the parent or layout
 * passed in, and the caller decides when the waiting line is seen.
 */
#include "app/screens/tron/transfer_views.h"

#include "app/screens/tron/transfer_steps.h"
#include "app/ui/confirm_row.h"
#include "app/ui/progress_circle.h"
#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace tronTransfer {

QWidget* waitingLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Equal stretches at both ends keep the spinner and the text centred as a pair.
    row->addStretch(1);
    row->addWidget(new ui::ProgressCircle(16, 2, ui::colors::accent, line));
    QLabel* text = ui::label(kWaitingText, ui::TextRole::Accent, ui::textFont(ui::type::note), line);
    text->setTextFormat(Qt::PlainText);
    text->setAccessibleName(kWaitingText);
    row->addWidget(text);
    row->addStretch(1);
    line->setAccessibleName(kWaitingText);
    // An explicit hide outlasts the showing of the parent, so the line stays away until the screen
    // calls setVisible on it.
    line->hide();
    return line;
}

void addFeeRows(QVBoxLayout* body, const FeeCheck& fee) {
    QWidget* row = ui::confirmRow(QStringLiteral("Комиссия сети"), fee.shown, false);
    body->addWidget(row);
    if (fee.unknownReason.isEmpty())
        return;
    // The node's reason is outside text: shown as it is, never read as markup.
    auto* reason = ui::label(fee.unknownReason, ui::TextRole::Muted, ui::textFont(ui::type::small));
    reason->setTextFormat(Qt::PlainText);
    reason->setWordWrap(true);
    reason->setAlignment(Qt::AlignRight);
    reason->setAccessibleName(fee.unknownReason);
    // The label was made without a parent; the layout gives it to the widget it is installed on.
    body->addWidget(reason);
}

QString unreadBalanceMessage(const QStringList& reasons) {
    QStringList distinct;
    // Keeps the order of first appearance: the reasons "a", "", "b", "a" end as "a; b".
    for (const QString& reason : reasons) {
        if (!reason.isEmpty() && !distinct.contains(reason))
            distinct.append(reason);
    }
    if (distinct.isEmpty())
        return QStringLiteral("Не удалось прочитать баланс");
    return QStringLiteral("Не удалось прочитать баланс: ") + distinct.join(QStringLiteral("; "));
}

} // namespace tronTransfer
