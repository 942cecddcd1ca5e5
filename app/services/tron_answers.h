#pragma once

#include "app/services/http_client.h"

#include <QString>

#include <optional>

// How TronApiService reads the TRON full-node API's balance answers: pure functions of one answer.
namespace tronAnswers {

// A hexadecimal number of any size correctly rounded to a double; absent for a non-hex digit and
// for a value beyond the largest double. The empty text is 0.
std::optional<double> hexToDouble(const QString& text);

// A balance as read, or why it could not be: an answer that is not one (a refusal, a rate limit, a
// body of the wrong shape) is never a balance of 0.
struct Balance {
    std::optional<double> value;
    QString error; // for the user when there is no value
};

// /wallet/getaccount: whole TRX (an account the chain does not know holds 0).
Balance trxBalance(const HttpResult& answer);
// /wallet/triggerconstantcontract of balanceOf: whole USDT.
Balance usdtBalance(const HttpResult& answer);

} // namespace tronAnswers
