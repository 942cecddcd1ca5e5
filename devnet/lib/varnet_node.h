#pragma once

#include "devnet/lib/ledger.h"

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

// How a node misbehaves. Tests set it per node; the program takes it from the command line.
struct Fault {
    enum class Kind {
        None,
        Down,     // port closed: connections are refused
        Hang,     // the request is read and never answered
        Slow,     // answered normally after delayMs
        Status,   // answered with status, body and content type as given
        Garbage,  // 200 with a body that is not JSON
        Truncate, // status and headers, then the connection closes in the middle of the body
        Drop,     // the request is read, then the connection closes without an answer
    };
    Kind kind = Kind::None;
    int delayMs = 0;
    int status = 500;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
    QString path; // empty: every path; otherwise only requests for this path misbehave

    static Fault of(Kind kind) {
        Fault fault;
        fault.kind = kind;
        return fault;
    }
    static Fault none() { return {}; }
    static Fault down() { return of(Kind::Down); }
    static Fault hang() { return of(Kind::Hang); }
    static Fault slow(int ms) {
        Fault fault = of(Kind::Slow);
        fault.delayMs = ms;
        return fault;
    }
    static Fault answer(int status, QByteArray body, QByteArray contentType = "text/plain; charset=utf-8") {
        Fault fault = of(Kind::Status);
        fault.status = status;
        fault.body = std::move(body);
        fault.contentType = std::move(contentType);
        return fault;
    }
    static Fault garbage() { return of(Kind::Garbage); }
    static Fault truncate() { return of(Kind::Truncate); }
    static Fault drop() { return of(Kind::Drop); }

    // "none", "down", "hang", "slow:MS", "status:CODE[:BODY]", "garbage", "truncate", "drop";
    // an optional "@/path" at the end limits it to one path ("status:500@/balance").
    static std::optional<Fault> parse(const QString& text);
    static bool isKnownStatus(int status);
};

struct LoggedRequest {
    QByteArray method;
    QString path;
    QString query;                        // as it arrived, percent-encoding kept
    QList<QPair<QString, QString>> items; // decoded, in order
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QString value(const QString& key) const;
    int count(const QString& key) const;
    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
};

// A request whose method carries a body (POST, PUT, PATCH) but which tells neither a Content-Length
// nor chunked transfer encoding. Many servers and proxies answer it with 411 Length Required; a strict
// node does the same.
bool lacksBodyLength(const QHttpServerRequest& request);

// What "/version" tells; the update check reads app_version and download_url.
struct NodeInfo {
    QString version = QStringLiteral("1.0.0");
    QString appVersion = QStringLiteral("1.0.0");
    QString downloadUrl;
};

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

signals:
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
