#pragma once

#include "app/services/tron_answers.h"

#include <QString>

#include <QCoro/QCoroTask>

// TRX and USDT balances of a TRON address from the TRON full-node HTTP API, and the hexadecimal
// address forms that contract calls take.
class TronApiService {
public:
    static inline const QString usdtContractAddress = QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");
    static constexpr int queryDeadlineMs = 15000;

    // Whole TRX, or why it could not be read (time-out, network, refusal, rate limit, body).
    static QCoro::Task<tronAnswers::Balance> getTrxBalance(QString address);
    // Whole USDT from balanceOf(address) of the USDT contract, or why it could not be read.
    static QCoro::Task<tronAnswers::Balance> getUsdtBalance(QString address);

    // "41" and the 40 digits of the address bytes, lower case, checksum not verified. Throws
    // crypto::Base58Error ("Invalid Base58 character") or std::range_error for a text too short.
    static QString base58ToHex(const QString& address);
    // The 20 address bytes as a 64-digit contract-call argument (24 leading "0" digits). Throws as
    // base58ToHex does.
    static QString addressToHexParameter(const QString& address);
};
