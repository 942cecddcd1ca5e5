#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The steps both USDT transfer screens (TRON send and the automatic purchase) take around a
// transfer: the network fee before the user confirms, and after it the transfer followed to what the
// chain says about it. The screens keep their own texts for a confirmed transfer.
namespace tronTransfer {

inline constexpr int kOpenOutcomeMessageMs = 10000;

// What the fee check found before the confirmation.
struct FeeCheck {
    QString shown;         // the "Комиссия сети" row's value: "≈ 6.43 TRX" or why not known
    QString unknownReason; // why there is no estimate; empty with one
    std::optional<QString> refusal; // the sender's TRX, as read, does not cover the estimate
};

// Estimates the fee of the transfer and reads the sender's TRX at the same time. A TRX balance that
// could not be read refuses nothing: the user decides with what the summary shows.
QCoro::Task<FeeCheck> checkFee(QString fromAddress, QString toAddress, double amount);

// "≈ 6.43 TRX": whole sun rounded up to the hundredth, so the summary never promises less.
QString feeText(double trx);

// How a transfer ended, as far as the screen that started it needs to know.
enum class End {
    Confirmed,     // executed with SUCCESS in a block
    Refused,       // never reached the chain: not built, not signed or refused at broadcast
    FailedOnChain, // executed and failed: the fee burnt, so the balances changed
    Open,          // sent, or maybe sent, with no receipt yet: nothing may be retried
};

struct Outcome {
    End end = End::Refused;
    QString message; // for every ending but Confirmed: what announce() shows
    QString txid;
};

// Builds, signs and broadcasts the transfer, then waits for its receipt. `waiting` runs once the
// network has (or may have) the transaction, so the screen can say it waits for the chain. The
// key's text is overwritten once the transaction is signed and broadcast.
QCoro::Task<Outcome> sendAndFollow(QString fromAddress, QString privateKey, QString toAddress, double amount,
                                   std::function<void()> waiting);

// Shows how the transfer ended on the message bar of `from`'s window: `confirmedText` for a
// confirmed one (each screen has its own words for it), else the failure or the open outcome.
void announce(const QWidget* from, const Outcome& outcome, const QString& confirmedText);

} // namespace tronTransfer
