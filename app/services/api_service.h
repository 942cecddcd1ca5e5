#pragma once

#include "app/services/node_records.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

// getBalance's failure; callers show message().
class ApiError : public std::runtime_error {
public:
    explicit ApiError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct VersionMap {
    QString version;
    QString chain;
    QString token;
    QString node; // base URL of the node that answered, "—" when none did
};

struct TransferResult {
    bool success = false;
    QString error; // for the user, when success is false
    QString node;  // base URL of the node that accepted the transfer
};

// The client of the Varnet node protocol. Every call walks Config::current().nodes from the first
// entry and stops at the first node that answers in a way the operation accepts.
class ApiService {
public:
    static QCoro::Task<double> getBalance(QString address);
    static QCoro::Task<QList<Transaction>> getTransactions(QString address);
    // No reserve when no node answered or one reported an error about it.
    static QCoro::Task<std::optional<Reserve>> getReserve();
    // Zeros when no node answered.
    static QCoro::Task<NetworkStats> getStats();
    static QCoro::Task<VersionMap> getVersion();
    static QCoro::Task<TransferResult> transfer(QString from, QString to, double amount);
    // The node's own answer on 200; otherwise a failure with the text for the user.
    static QCoro::Task<RedeemAnswer> redeemVrnt(QString address, QString tronAddress, double amount);

    // Time-outs per node, in milliseconds (scaled by HttpClient::setDeadlineScale).
    static constexpr int readTimeoutMs = 10000;
    static constexpr int transferTimeoutMs = 15000;
    static constexpr int redeemTimeoutMs = 30000;
    // A node answer larger than this counts as unreadable.
    static constexpr qint64 maxAnswerBytes = 4 * 1024 * 1024;
};

namespace ApiMessages {
inline const QString noNetwork = QStringLiteral("Нет связи с сетью Varnet");
inline const QString noServer = QStringLiteral("Нет связи с сервером");
inline const QString transferUnknown =
    QStringLiteral("Нет ответа от узла: перевод мог быть выполнен. Проверьте историю перед повтором.");
inline const QString redeemUnknown =
    QStringLiteral("Нет ответа от узла: продажа могла быть выполнена. Проверьте историю перед повтором.");
} // namespace ApiMessages
