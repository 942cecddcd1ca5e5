/*
 * Runs the network side of a USDT transfer as coroutines that hand plain result structs back to
 * the calling screen. checkFee comes before the confirmation and pairs the fee estimate with the
 * sender's TRX. sendAndFollow comes after it: it broadcasts, waits for the receipt and folds the
 * service's states into the four endings, which announce then turns into a message bar call.
 * Nothing is kept between the calls, so the screen carries the results from one to the next.
 */
#include "app/screens/tron/transfer_steps.h"

#include "app/services/tron_api_service.h"
#include "app/services/tron_transfer_service.h"
#include "app/ui/message_bar.h"
#include "app/ui/theme.h"

#include <cmath>
#include <utility>

namespace tronTransfer {

namespace {

constexpr qint64 kSunPerTrx = 1000000;

// Rounds to the nearest sun, so that amounts are compared and rounded up as integers. 6.43 times a
// million may come out a hair beside 6430000 as a double, and llround brings it back.
qint64 toSun(double trx) {
    return std::llround(trx * static_cast<double>(kSunPerTrx));
}

} // namespace

// A hundredth of a TRX is 10000 sun, and adding 9999 before the integer division rounds up:
// 6428500 sun become 6438499, which gives 643 and is shown as 6.43.
QString feeText(double trx) {
    // Rounded up in whole sun: 6.4285 TRX is "≈ 6.43 TRX", and 6.43 stays 6.43 whatever the last
    // bit of the double says.
    const qint64 hundredths = (toSun(trx) + kSunPerTrx / 100 - 1) / (kSunPerTrx / 100);
    return QStringLiteral("≈ ") + QString::number(static_cast<double>(hundredths) / 100.0, 'f', 2) +
           QStringLiteral(" TRX");
}

QCoro::Task<FeeCheck> checkFee(QString fromAddress, QString toAddress, double amount) {
    // Both questions go out together: the user waits for the slower one only.
    QCoro::Task<TronFeeEstimate> estimating =
        TronTransferService::estimateFee(fromAddress, toAddress, amount);
    QCoro::Task<tronAnswers::Balance> reading = TronApiService::getTrxBalance(fromAddress);
    const TronFeeEstimate estimate = co_await std::move(estimating);
    const tronAnswers::Balance trx = co_await std::move(reading);

    FeeCheck check;
    // Without an estimate there is nothing to hold the balance against, so refusal stays empty and
    // the user may still go on.
    if (!estimate.trx) {
        check.shown = QStringLiteral("не удалось оценить");
        check.unknownReason = estimate.error;
        co_return check;
    }
    check.shown = feeText(*estimate.trx);
    // Compared in whole sun, so a balance exactly equal to the estimate passes.
    if (trx.value && toSun(*trx.value) < toSun(*estimate.trx))
        check.refusal = QStringLiteral("Недостаточно TRX для оплаты комиссии (нужно ") + check.shown +
                        QStringLiteral(")");
    co_return check;
}

QCoro::Task<Outcome> sendAndFollow(QString fromAddress, QString privateKey, QString toAddress, double amount,
                                   std::function<void()> waiting) {
    const TronTransferResult sent = co_await TronTransferService::sendUsdt(std::move(fromAddress), privateKey,
                                                                           std::move(toAddress), amount);
    // Done before the receipt is awaited: that wait needs the txid alone, and it would otherwise
    // keep the key's text in this coroutine's frame.
    privateKey.fill(QLatin1Char('0'));

    Outcome outcome;
    outcome.txid = sent.txid;
    if (sent.state == TronTransferState::Failed) {
        outcome.end = End::Refused;
        outcome.message = QStringLiteral("❌ Ошибка: ") + sent.error;
        co_return outcome;
    }
    // AnswerLost comes through here too: the network may have the transaction although its answer
    // did not arrive.
    if (waiting)
        waiting();
    const TronTransferResult settled =
        co_await TronTransferService::awaitOutcome(sent.txid, sent.state == TronTransferState::AnswerLost);
    switch (settled.state) {
    case TronTransferState::Confirmed:
        outcome.end = End::Confirmed;
        break;
    case TronTransferState::Failed:
        outcome.end = End::FailedOnChain;
        outcome.message = QStringLiteral("❌ Ошибка: ") + settled.error;
        break;
    // None of these states proves a result, so they share the ending that forbids a retry. With no
    // default label, the compiler can warn when a new state is not handled.
    case TronTransferState::Sent:
    case TronTransferState::AnswerLost:
    case TronTransferState::Unconfirmed:
    case TronTransferState::MaybeNotSent:
        outcome.end = End::Open;
        outcome.message = settled.error;
        break;
    }
    co_return outcome;
}

void announce(const QWidget* from, const Outcome& outcome, const QString& confirmedText) {
    switch (outcome.end) {
    case End::Confirmed:
        ui::showSuccess(from, confirmedText);
        break;
    case End::Refused:
        ui::showError(from, outcome.message);
        break;
    case End::FailedOnChain:
        // Long, and it tells of TRX burnt: left up as long as an open outcome.
        ui::showError(from, outcome.message, kOpenOutcomeMessageMs);
        break;
    case End::Open:
        ui::showMessage(from, outcome.message, ui::colors::neutralBar, kOpenOutcomeMessageMs);
        break;
    }
}

} // namespace tronTransfer
