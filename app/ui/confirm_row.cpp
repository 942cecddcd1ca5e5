#include "app/ui/confirm_row.h"

#include "app/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace ui {

QWidget* confirmRow(const QString& label, const QString& value, bool highlighted, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    auto* name = new QLabel(label, row);
    name->setFont(textFont(14));
    name->setStyleSheet(QStringLiteral("color: #888888; background: transparent;"));
    auto* shown = new QLabel(value, row);
    shown->setObjectName(QStringLiteral("confirmValue"));
    shown->setAccessibleDescription(label);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setFont(textFont(highlighted ? 16 : 14, highlighted ? QFont::Bold : QFont::Normal));
    shown->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(highlighted ? css(colors::gold) : QStringLiteral("#FFFFFF")));
    layout->addWidget(name);
    layout->addStretch(1);
    layout->addWidget(shown);
    return row;
}

} // namespace ui
