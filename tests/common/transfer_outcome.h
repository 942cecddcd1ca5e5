#pragma once

// What a screen that sends USDT (the TRON send screen, the buy screen) tells of a transfer once the
// network has it: the texts, the outcomes the tests of both go through, and the checks of the
// message bar.

#include "tests/common/gui_helpers.h"

#include <QColor>
#include <QString>

namespace gui::transfer {

inline const QString kWaiting = QStringLiteral("Ожидаем подтверждения сети…");
inline const QString kUnconfirmed = QStringLiteral("Транзакция отправлена, но ещё не подтверждена. TxID: ");
inline const QString kNotFound = QStringLiteral("Ответ сети не получен, и транзакция в сети не найдена");
inline const QString kBroadcast = QStringLiteral("/wallet/broadcasttransaction");

// The outcomes once the summary is confirmed, as data rows of the columns
//   fault          the devnet fault set before the confirmation (empty: none)
//   makeBlock      the test makes the block that executes the transfer
//   receiptWaitMs  how long the screen waits for the receipt
//   message        how the message bar's text starts
//   color          the message bar's colour
//   landed         the USDT reached the recipient
// `sent` is the screen's own success text; `gatewayStatus` the status a gateway in front of the
// node answers with in the node's place.
void addOutcomeRows(const QString& sent, int gatewayStatus);

// The screen says it waits for the network (the transfer is in the pool) and the message bar
// claims no success.
bool waitsForTheNetwork(const TestWindow& window, const QWidget* screen);

// The message bar says `message` on `color`; an open outcome (the neutral colour) names its txid and
// stays for 10 s.
void checkOutcome(const TestWindow& window, const QString& message, const QColor& color);

// Waits for the message bar to tell that the chain executed the transfer and failed it for
// `reason`, with the TRX it burnt, on the error colour.
void checkFailedOnChain(const TestWindow& window, const QString& reason);

} // namespace gui::transfer
