/*
 * Asks a TRON node for an address's TRX and USDT balances, one POST for each. Either query builds
 * its JSON body, sends it through tron::post and leaves the reading of the answer to tronAnswers,
 * so a failed request comes back as a Balance without a value.
 */
#include "app/services/tron_api_service.h"

#include "app/crypto/base58.h"
#include "app/crypto/tron_address.h"
#include "app/services/tron_answers.h"
#include "app/services/tron_request.h"

#include <stdexcept>

// The address is taken by value: the coroutine's frame keeps its own copy while the request is
// under way, so the caller's string may go away.
QCoro::Task<tronAnswers::Balance> TronApiService::getTrxBalance(QString address) {
    const QByteArray body =
        tron::orderedJsonObject({{QStringLiteral("address"), address}, {QStringLiteral("visible"), true}});
    const HttpResult result =
        co_await tron::post(QStringLiteral("/wallet/getaccount"), body, queryDeadlineMs);
    co_return tronAnswers::trxBalance(result);
}

QCoro::Task<tronAnswers::Balance> TronApiService::getUsdtBalance(QString address) {
    QString parameter;
    try {
        parameter = addressToHexParameter(address);
    } catch (const std::exception&) {
        // A bad address ends here, before any request is made.
        co_return tronAnswers::Balance{std::nullopt, QStringLiteral("неверный TRON-адрес")};
    }
    const QByteArray body =
        tron::orderedJsonObject({{QStringLiteral("owner_address"), address},
                                 {QStringLiteral("contract_address"), usdtContractAddress},
                                 {QStringLiteral("function_selector"), QStringLiteral("balanceOf(address)")},
                                 {QStringLiteral("parameter"), parameter},
                                 {QStringLiteral("visible"), true}});
    const HttpResult result =
        co_await tron::post(QStringLiteral("/wallet/triggerconstantcontract"), body, queryDeadlineMs);
    co_return tronAnswers::usdtBalance(result);
}

QString TronApiService::base58ToHex(const QString& address) {
    return crypto::base58ToHex(address);
}

QString TronApiService::addressToHexParameter(const QString& address) {
    return crypto::tronAddressParameter(address);
}
