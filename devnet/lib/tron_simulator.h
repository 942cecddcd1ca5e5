#pragma once

#include "devnet/lib/tron_chain.h"
#include "devnet/lib/varnet_node.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpServer;
class QTimer;

namespace devnet {

// The TRON full-node HTTP API as the wallet uses it, on 127.0.0.1: "/wallet/getaccount",
// "/wallet/triggerconstantcontract", "/wallet/triggersmartcontract", "/wallet/broadcasttransaction",
// "/wallet/gettransactionbyid", "/wallet/gettransactioninfobyid" and "/wallet/getchainparameters" over
// a TronChain, by POST with a JSON body or by GET with the same members as query items. A timer makes
// the chain's blocks, every 3 s unless told otherwise. Faults work as for the Varnet nodes.
class TronSimulator : public QObject {
    Q_OBJECT
public:
    // What the demo faucet gives a new address: 100 TRX and 1000 USDT.
    static constexpr qint64 demoFaucetTrxSun = tron::demoFaucetTrxSun;
    static constexpr qint64 demoFaucetUsdtUnits = tron::demoFaucetUsdtUnits;

    explicit TronSimulator(QObject* parent = nullptr);
    ~TronSimulator() override;

    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    TronChain& chain() { return m_chain; }
    const TronChain& chain() const { return m_chain; }

    // The payout a redemption of VRNT makes (see Ledger::setPayoutHook).
    PayoutHook payoutHook();

    void setFault(const Fault& fault);
    const Fault& fault() const { return m_fault; }
    // Strict: a POST that lacks its body length is answered 411 and not carried out.
    void setStrict(bool strict) { m_strict = strict; }
    bool strict() const { return m_strict; }

    // How often a block is made; 0: only when chain().produceBlock() is called.
    void setBlockIntervalMs(int ms);
    int blockIntervalMs() const { return m_blockIntervalMs; }

    const QList<TronRequest>& requests() const { return m_requests; }
    int requestCount(const QString& path = {}) const;
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestArrived(const QString& path);

private:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType;
    };

    void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    Answer route(const QString& path, const QJsonObject& request);
    Answer route(const QHttpServerRequest& request);

    TronChain m_chain;
    QHttpServer* m_server;
    QTcpServer* m_tcp = nullptr;
    QTimer* m_blockTimer;
    int m_blockIntervalMs = 0;
    quint16 m_port = 0;
    Fault m_fault;
    bool m_strict = false;
    QList<TronRequest> m_requests;
    std::vector<std::shared_ptr<QHttpServerResponder>> m_hanging;
};

} // namespace devnet
