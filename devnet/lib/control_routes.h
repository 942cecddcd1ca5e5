#pragma once

#include "devnet/lib/control_server.h"

#include <QByteArray>
#include <QJsonValue>
#include <QStringList>
#include <QUrlQuery>

// The control API's operations on the parts of one devnet (see ControlServer for the paths).
namespace devnet::control {

// One call, its path already stripped to what follows the part ("balance", "requests/count"...).
struct Call {
    QByteArray method; // "GET", "PUT", "POST", "DELETE"
    QStringList rest;
    QUrlQuery query;
    QJsonValue body;

    bool is(const char* wanted, const QString& path) const;
};

using Answer = ControlServer::Answer;

Answer ok(const QJsonValue& body = QJsonObject());
Answer refuse(int status, const QString& error);

Answer ledgerCall(Ledger& ledger, const Call& call);
Answer nodeCall(VarnetNode& node, const Call& call);
Answer tronCall(TronSimulator& tron, const Call& call);

} // namespace devnet::control
