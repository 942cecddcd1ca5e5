#pragma once

#include "devnet/lib/devnet.h"

#include <QJsonValue>
#include <QObject>
#include <QStringList>

#include <map>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpServer;

namespace devnet {

// The control API: JSON over HTTP on 127.0.0.1, through which a test program in another process
// (the Windows tests under wine) makes devnets of its own on ephemeral ports, steers them as
// DevnetFixture does in-process (ledger, faults, request logs, node info, TRON state) and removes
// them. A facility for tests and demos on one machine: it listens on loopback only and asks no
// credentials, so it must never be exposed beyond it.
//
//   POST   /devnets                       options        -> {"id", "nodes": [3 URLs], "tron": URL}
//   GET    /devnets                                      -> ["id", ...]
//   GET    /devnets/ID                                   -> {"id", "nodes", "tron"}
//   DELETE /devnets/ID                                   (its ports close at once)
//   PUT    /devnets/ID/strict             {"strict": b}
//   POST   /devnets/ID/ledger/mint        {"address", "amount", "type"?}
//   GET    /devnets/ID/ledger/balance?address=A          -> {"balance"}
//   POST   /devnets/ID/ledger/transfer    {"from", "to", "amount"} -> outcome
//   GET    /devnets/ID/ledger/records                    -> [record, ...]  (oldest first)
//   POST   /devnets/ID/ledger/records     record
//   PUT    /devnets/ID/ledger/reserve     {"usdt": number or null}
//   GET|PUT /devnets/ID/nodes/N/fault     fault          (N: 0, 1, 2)
//   PUT    /devnets/ID/nodes/N/strict     {"strict": b}
//   GET|PUT /devnets/ID/nodes/N/info      node info
//   GET|DELETE /devnets/ID/nodes/N/requests              -> [logged request, ...]
//   GET    /devnets/ID/nodes/N/requests/count?path=P     -> {"count"}
//   GET    /devnets/ID/nodes/N/registrations             -> [[address, token], ...]
//   GET|PUT /devnets/ID/tron/fault        fault
//   PUT    /devnets/ID/tron/strict        {"strict": b}
//   GET|DELETE /devnets/ID/tron/requests                 -> [TRON request, ...]
//   GET    /devnets/ID/tron/requests/count?path=P        -> {"count"}
//   GET|PUT /devnets/ID/tron/accounts/ADDRESS            {"trx_sun"?, "usdt_units"?}
//   PUT    /devnets/ID/tron/faucet        {"trx_sun", "usdt_units"}
//   GET    /devnets/ID/tron/transfers                    -> [transfer, ...]
//   GET    /devnets/ID/tron/pending                      -> {"count"}  (transactions waiting for a block)
//   POST   /devnets/ID/tron/blocks        {"count"?: N}  -> {"number", "timestamp"} of the new head
//   GET    /devnets/ID/tron/blocks/head                  -> {"number", "timestamp"}
//   GET|PUT /devnets/ID/tron/block-interval {"ms"}       (0: blocks only on demand)
//   GET|PUT /devnets/ID/tron/energy-fee   {"sun"}        (the chain parameter getEnergyFee)
//   POST   /devnets/ID/tron/clock/advance {"ms"}         -> {"now"}  (the chain's time moves ahead)
//   GET|PUT /devnets/ID/tron/state        the chain's state, as its state file holds it
//   POST   /devnets/ID/tron/chain/NAME    request        -> answer  (NAME: getaccount,
//          triggerconstantcontract, triggersmartcontract, broadcasttransaction, gettransactionbyid,
//          gettransactioninfobyid, getchainparameters; straight to the chain, not logged and not
//          subject to faults)
//
// Every answer is JSON; a refused call answers 400 or 404 with {"error": text}. devnet/lib/wire.h
// has the shapes of faults, options, records and requests.
class ControlServer : public QObject {
    Q_OBJECT
public:
    explicit ControlServer(QObject* parent = nullptr);
    ~ControlServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    int devnetCount() const { return static_cast<int>(m_devnets.size()); }

    struct Answer {
        int status = 200;
        QJsonValue body;
    };

private:
    void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    Answer route(const QHttpServerRequest& request, const QStringList& segments, const QJsonValue& body);
    Answer create(const QJsonValue& body);

    QHttpServer* m_server;
    QTcpServer* m_tcp = nullptr;
    quint16 m_port = 0;
    std::map<QString, std::unique_ptr<Devnet>> m_devnets;
    quint64 m_nextId = 1;
};

} // namespace devnet
