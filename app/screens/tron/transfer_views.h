#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace tronTransfer {

struct FeeCheck;

inline const QString kWaitingText = QStringLiteral("Ожидаем подтверждения сети…");
inline const QString kUnknownBalance = QStringLiteral("—");

// A gold spinner beside "Ожидаем подтверждения сети…", for the time between the network taking a
// transfer and its receipt. Hidden until the screen shows it.
QWidget* waitingLine(QWidget* parent);

// The summary's "Комиссия сети" row, and under it, when there is no estimate, why.
void addFeeRows(QVBoxLayout* body, const FeeCheck& fee);

// "Не удалось прочитать баланс: " and the reasons, each once.
QString unreadBalanceMessage(const QStringList& reasons);

} // namespace tronTransfer
