#pragma once

#include "devnet/lib/types.h"

#include <QByteArray>
#include <QJsonValue>
#include <QStringList>
#include <QUrlQuery>

#include <memory>
#include <optional>

namespace devnet {

// Calls the control API of a `vrnt_devnet --control-port PORT` on 127.0.0.1 (the port comes from
// VRNT_DEVNET_CONTROL_PORT, which the CTest fixture sets). Calls are synchronous like the in-process
// devnet's methods, and run on a thread of their own: waiting for an answer runs no event of the
// test's thread, so a screen under test moves on only where the test lets it, as in-process.
class ControlClient {
public:
    // The answer's JSON on a 2xx status; nothing otherwise, with the reason in *error.
    static std::optional<QJsonValue> call(const QByteArray& method, const QString& path,
                                          const QJsonValue& body = {}, const QUrlQuery& query = {},
                                          QString* error = nullptr);
};

// One devnet made through the control API, removed there with the last proxy that uses it.
class RemoteDevnet {
public:
    static std::shared_ptr<RemoteDevnet> create(const DevnetOptions& options, QString* error);
    ~RemoteDevnet();
    RemoteDevnet(const RemoteDevnet&) = delete;
    RemoteDevnet& operator=(const RemoteDevnet&) = delete;

    const QStringList& nodeUrls() const { return m_nodes; }
    const QString& tronUrl() const { return m_tron; }

    // Calls PATH below /devnets/ID ("ledger/balance"). A refused call ends the test program: the
    // test could only go on against a devnet in an unknown state.
    QJsonValue call(const QByteArray& method, const QString& path, const QJsonValue& body = {},
                    const QUrlQuery& query = {}) const;
    // The same for a call whose refusal is an answer: nothing, and the reason in *error.
    std::optional<QJsonValue> tryCall(const QByteArray& method, const QString& path, const QJsonValue& body,
                                      QString* error) const;

private:
    RemoteDevnet() = default;

    QString m_id;
    QStringList m_nodes;
    QString m_tron;
};

// The port of a "http://127.0.0.1:PORT" URL.
quint16 portOf(const QString& url);

} // namespace devnet
