#pragma once

#include "app/services/http_client.h"

#include <QString>

#include <optional>

// How TronApiService reads the TRON full-node API's balance answers: pure functions of one answer.
namespace tronAnswers {

// A hexadecimal number of any size correctly rounded to a double; absent for a non-hex digit and
// for a value beyond the largest double. The empty text is 0.
std::optional<double> hexToDouble(const QString& text);

// /wallet/getaccount: whole TRX, 0.0 on any failure.
double trxBalance(const HttpResult& answer);
// /wallet/triggerconstantcontract of balanceOf: whole USDT, 0.0 on any failure.
double usdtBalance(const HttpResult& answer);

} // namespace tronAnswers
