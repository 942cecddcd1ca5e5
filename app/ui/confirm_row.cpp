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
    setRole(name, TextRole::Muted);
    auto* shown = new QLabel(value, row);
    shown->setObjectName(QStringLiteral("confirmValue"));
    shown->setAccessibleDescription(label);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setFont(textFont(highlighted ? 16 : 14, highlighted ? QFont::Bold : QFont::Normal));
    setRole(shown, highlighted ? TextRole::Amount : TextRole::Body);
    layout->addWidget(name);
    layout->addStretch(1);
    layout->addWidget(shown);
    return row;
}

} // namespace ui
