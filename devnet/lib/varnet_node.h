#pragma once

#include "devnet/lib/ledger.h"
#include "devnet/lib/types.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <memory>
#include <optional>
#include <vector>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QTcpServer;

namespace devnet {

// A request whose method carries a body (POST, PUT, PATCH) but which tells neither a Content-Length
// nor chunked transfer encoding. Many servers and proxies answer it with 411 Length Required; a strict
// node does the same.
bool lacksBodyLength(const QHttpServerRequest& request);

// One Varnet node on 127.0.0.1 over the shared ledger.
class VarnetNode : public QObject {
    Q_OBJECT
public:
    explicit VarnetNode(Ledger& ledger, QObject* parent = nullptr);
    ~VarnetNode() override;

    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    void setFault(const Fault& fault);
    const Fault& fault() const { return m_fault; }
    // Strict: a request that lacks its body length is answered 411 and not carried out.
    void setStrict(bool strict) { m_strict = strict; }
    bool strict() const { return m_strict; }
    void setInfo(const NodeInfo& info) { m_info = info; }
    const NodeInfo& info() const { return m_info; }

    const QList<LoggedRequest>& requests() const { return m_requests; }
    int requestCount(const QString& path = {}) const;
    void clearRequests() { m_requests.clear(); }

    // (address, token) of every "/register_fcm_token" that was answered 200.
    const QList<QPair<QString, QString>>& registrations() const { return m_registrations; }

Q_SIGNALS:
    void requestArrived(const QString& path);

private:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType;
    };

    void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    Answer route(const QHttpServerRequest& request, const QString& path);
    Answer balance(const QHttpServerRequest& request);
    Answer transactions(const QHttpServerRequest& request);
    Answer stats() const;
    Answer reserve() const;
    Answer version() const;
    Answer transfer(const QHttpServerRequest& request);
    Answer redeem(const QHttpServerRequest& request);
    Answer registerToken(const QHttpServerRequest& request);

    static Answer json(const QJsonObject& object, int status = 200);
    static Answer json(const QJsonArray& array);
    static Answer text(const QString& text, int status);

    Ledger& m_ledger;
    QHttpServer* m_server;
    QTcpServer* m_tcp = nullptr;
    quint16 m_port = 0;
    Fault m_fault;
    bool m_strict = false;
    NodeInfo m_info;
    QList<LoggedRequest> m_requests;
    QList<QPair<QString, QString>> m_registrations;
    // Requests held by the Hang fault, kept only while their client is still connected.
    std::vector<std::pair<QPointer<QTcpSocket>, std::shared_ptr<QHttpServerResponder>>> m_hanging;
};

} // namespace devnet
