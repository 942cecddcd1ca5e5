#pragma once

// A devnet on a thread of its own, for benchmarks that measure the UI thread or another process:
// serving requests (and writing large answers) must not be counted as the wallet's work.

#include "devnet/lib/devnet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThread>

#include <functional>

namespace bench {

class DevnetThread : public QThread {
public:
    DevnetThread() {
        start();
        m_ready.acquire();
    }
    ~DevnetThread() override {
        quit();
        wait();
    }

    bool started() const { return m_started; }
    const QString& error() const { return m_error; }
    const Config& config() const { return m_config; }

    // Runs fn on the devnet's thread and waits for it.
    void with(const std::function<void(devnet::Devnet&)>& fn) {
        QMetaObject::invokeMethod(
            m_context, [this, &fn] { fn(*m_net); }, Qt::BlockingQueuedConnection);
    }

protected:
    void run() override {
        devnet::Devnet net;
        QObject context;
        m_net = &net;
        m_context = &context;
        m_started = net.start(&m_error);
        m_config = net.config();
        m_ready.release();
        if (m_started)
            exec();
        m_net = nullptr;
    }

private:
    QSemaphore m_ready;
    devnet::Devnet* m_net = nullptr;
    QObject* m_context = nullptr;
    bool m_started = false;
    QString m_error;
    Config m_config;
};

// A node's answer to "/transactions" with `count` records of the address, newest first, one every
// hour: mostly transfers both ways, with purchases and credits between them. The nodes cap their
// pages; this is what a node that sends its whole history at once looks like.
inline QByteArray historyPage(const QString& address, int count) {
    const QString other = QStringLiteral("T") + QString(33, QLatin1Char('b'));
    const QDateTime newest(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    QJsonArray records;
    for (int i = 0; i < count; ++i) {
        QJsonObject record;
        const int kind = i % 5;
        record.insert(QStringLiteral("type"), kind == 0   ? QStringLiteral("mint")
                                              : kind == 1 ? QStringLiteral("admin_mint")
                                                          : QStringLiteral("transfer"));
        record.insert(QStringLiteral("from"), kind == 0   ? QStringLiteral("USDT")
                                              : kind == 3 ? address
                                                          : other);
        record.insert(QStringLiteral("to"), kind == 3 ? other : address);
        record.insert(QStringLiteral("amount"), 1.0 + (i * 37) % 500);
        record.insert(QStringLiteral("timestamp"), newest.addSecs(-3600LL * i).toString(Qt::ISODate));
        if (kind >= 2)
            record.insert(QStringLiteral("fee"), 1.0);
        record.insert(QStringLiteral("tx_id"), QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0')));
        records.append(record);
    }
    return QJsonDocument(records).toJson(QJsonDocument::Compact);
}

// Every node answers "/transactions" with the page, after delayMs; other paths answer normally.
inline devnet::Fault historyPageFault(const QByteArray& page, int delayMs) {
    devnet::Fault fault = devnet::Fault::answer(200, page, "application/json");
    fault.delayMs = delayMs;
    fault.path = QStringLiteral("/transactions");
    return fault;
}

} // namespace bench
