/*
 * Runs a three-node devnet for tests, along with helpers that bend network conditions. The fixture
 * starts the net on construction, and its methods apply faults or request counts across the nodes.
 * Separate objects change the HTTP deadline scale for a scope and provide a local port where
 * connection attempts hang.
 */
#include "tests/common/devnet_fixture.h"

#include "app/services/http_client.h"

#include <QTcpSocket>

namespace {

// Overrides whatever strictness the caller's options asked for.
devnet::DevnetOptions strict(devnet::DevnetOptions options) {
    options.strict = true;
    return options;
}

} // namespace

DevnetFixture::DevnetFixture(devnet::DevnetOptions options)
    : m_net(std::make_unique<devnet::Devnet>(strict(std::move(options)))) {
    QString error;
    if (!m_net->start(&error))
        qFatal("devnet did not start: %s", qPrintable(error));
}

DevnetFixture::~DevnetFixture() = default;

void DevnetFixture::setAllFaults(const devnet::Fault& fault) {
    for (int i = 0; i < 3; ++i)
        node(i).setFault(fault);
}

void DevnetFixture::clearRequests() {
    for (int i = 0; i < 3; ++i)
        node(i).clearRequests();
}

int DevnetFixture::totalRequests() const {
    int total = 0;
    for (int i = 0; i < 3; ++i)
        total += m_net->node(i).requestCount();
    return total;
}

QString DevnetFixture::address(int n) {
    // Pads to 33 lowercase hex digits: 255 gives "T", 31 zeros and "ff".
    return QStringLiteral("T") + QStringLiteral("%1").arg(n, 33, 16, QLatin1Char('0'));
}

ScopedDeadlineScale::ScopedDeadlineScale(double scale)
    : m_saved(HttpClient::deadlineScale()) {
    HttpClient::setDeadlineScale(scale);
}

ScopedDeadlineScale::~ScopedDeadlineScale() {
    HttpClient::setDeadlineScale(m_saved);
}

UnreachablePort::UnreachablePort() {
    m_server.setListenBacklogSize(0);
    if (!m_server.listen(QHostAddress::LocalHost))
        qFatal("cannot listen on 127.0.0.1");
    // Otherwise Qt would take connections off the queue and make room again.
    m_server.pauseAccepting();
    // Fill the accept queue; the first attempt that does not complete shows it is full.
    for (int i = 0; i < 8; ++i) {
        // Fillers must stay open to keep their places in the queue.
        auto* filler = new QTcpSocket(&m_fillers);
        filler->connectToHost(QHostAddress::LocalHost, port());
        if (!filler->waitForConnected(200))
            return;
    }
    qFatal("the accept queue of 127.0.0.1:%d never filled", port());
}

QString UnreachablePort::url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}
