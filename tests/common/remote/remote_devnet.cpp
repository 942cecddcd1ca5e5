/*
 * Forwards ledger and node operations to a devnet in another process as control API requests, and
 * converts the JSON answers back to the devnet's own types through the wire functions.
 * Devnet::start() comes first: it creates the RemoteDevnet, lends a raw pointer to the ledger and
 * the three nodes, and shares ownership with the TRON simulator. Until it succeeds those pointers
 * are null, and a forwarded call ends the program in started(). An answer that the wire functions
 * cannot convert ends it too, because the return types leave no room for an error.
 */
#include "tests/common/remote/remote_devnet.h"

#include "devnet/lib/wire.h"
#include "tests/common/remote/control_client.h"

#include <QJsonArray>
#include <QJsonObject>

namespace devnet {

namespace {

RemoteDevnet& started(RemoteDevnet* net) {
    if (!net)
        qFatal("devnet control: the devnet was used before start()");
    return *net;
}

// T cannot be deduced and is named by the caller; From is the converter for one element. qFatal()
// does not return, so the dereference at the end is reached only with a list.
template <typename T, typename From> QList<T> listOf(const QJsonValue& value, From from, const char* what) {
    const std::optional<QList<T>> list = wire::listFrom<T>(value, from);
    if (!list)
        qFatal("devnet control: malformed %s", what);
    return *list;
}

} // namespace

double Ledger::balance(const QString& address) const {
    const QUrlQuery query{{QStringLiteral("address"), address}};
    return started(m_net)
        .call("GET", QStringLiteral("ledger/balance"), {}, query)
        .toObject()
        .value(QStringLiteral("balance"))
        .toDouble();
}

QList<Record> Ledger::records() const {
    return listOf<Record>(started(m_net).call("GET", QStringLiteral("ledger/records")), &wire::recordFrom,
                          "records");
}

void Ledger::setReserveUsdt(std::optional<double> usdt) {
    // JSON null carries an empty optional, which keeps "no value" apart from zero: nullopt is sent
    // as {"usdt":null}, 0.0 as {"usdt":0}.
    const QJsonObject body{{QStringLiteral("usdt"), usdt ? QJsonValue(*usdt) : QJsonValue(QJsonValue::Null)}};
    started(m_net).call("PUT", QStringLiteral("ledger/reserve"), body);
}

void Ledger::mint(const QString& address, double amount, const QString& type) {
    const QJsonObject body{{QStringLiteral("address"), address},
                           {QStringLiteral("amount"), amount},
                           {QStringLiteral("type"), type}};
    started(m_net).call("POST", QStringLiteral("ledger/mint"), body);
}

void Ledger::addRecord(Record record) {
    started(m_net).call("POST", QStringLiteral("ledger/records"), wire::toJson(record));
}

Outcome Ledger::transfer(const QString& from, const QString& to, double amount) {
    const QJsonObject body{
        {QStringLiteral("from"), from}, {QStringLiteral("to"), to}, {QStringLiteral("amount"), amount}};
    const std::optional<Outcome> outcome =
        wire::outcomeFrom(started(m_net).call("POST", QStringLiteral("ledger/transfer"), body));
    if (!outcome)
        qFatal("devnet control: malformed transfer outcome");
    return *outcome;
}

void Ledger::setPayoutHook(PayoutHook) {
    qFatal("devnet control: a payout hook is code of the test program and cannot run in the devnet's "
           "process; skip this test where the devnet is remote");
}

// Relative to this devnet's own address in the API: with m_index 1, path("fault") gives
// "nodes/1/fault".
QString VarnetNode::path(const char* what) const {
    return QStringLiteral("nodes/%1/%2").arg(m_index).arg(QLatin1String(what));
}

// Read from the URL that start() stored, without a request.
quint16 VarnetNode::port() const {
    return portOf(m_url);
}

void VarnetNode::setFault(const Fault& fault) {
    started(m_net).call("PUT", path("fault"), wire::toJson(fault));
}

Fault VarnetNode::fault() const {
    const std::optional<Fault> fault = wire::faultFrom(started(m_net).call("GET", path("fault")));
    if (!fault)
        qFatal("devnet control: malformed fault");
    return *fault;
}

void VarnetNode::setStrict(bool strict) {
    started(m_net).call("PUT", path("strict"), QJsonObject{{QStringLiteral("strict"), strict}});
}

void VarnetNode::setInfo(const NodeInfo& info) {
    started(m_net).call("PUT", path("info"), wire::toJson(info));
}

NodeInfo VarnetNode::info() const {
    const std::optional<NodeInfo> info = wire::nodeInfoFrom(started(m_net).call("GET", path("info")));
    if (!info)
        qFatal("devnet control: malformed node info");
    return *info;
}

QList<LoggedRequest> VarnetNode::requests() const {
    return listOf<LoggedRequest>(started(m_net).call("GET", path("requests")), &wire::loggedRequestFrom,
                                 "logged requests");
}

// The parameter hides the member function path(), hence this->path() below. With the default
// argument the query still carries a path item, with an empty value.
int VarnetNode::requestCount(const QString& path) const {
    const QUrlQuery query{{QStringLiteral("path"), path}};
    return started(m_net)
        .call("GET", this->path("requests/count"), {}, query)
        .toObject()
        .value(QStringLiteral("count"))
        .toInt();
}

void VarnetNode::clearRequests() {
    started(m_net).call("DELETE", path("requests"));
}

QList<QPair<QString, QString>> VarnetNode::registrations() const {
    QList<QPair<QString, QString>> registrations;
    // Each registration is a two-element array. at() past the end gives an undefined value, so a
    // missing element becomes an empty string.
    for (const QJsonValue pair : started(m_net).call("GET", path("registrations")).toArray())
        registrations.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
    return registrations;
}

Devnet::Devnet(DevnetOptions options)
    : m_options(std::move(options)) {}

Devnet::~Devnet() = default;

bool Devnet::start(QString* error) {
    if (!m_options.stateFile.isEmpty()) {
        // The path is this program's; the devnet's process could not open it.
        if (error)
            *error = QStringLiteral("a state file cannot be given to a devnet in another process");
        return false;
    }
    m_net = RemoteDevnet::create(m_options, error);
    if (!m_net)
        return false;
    // Borrowed pointers: they are valid only while m_net keeps the RemoteDevnet alive, so they are
    // set after create() has succeeded.
    m_ledger.m_net = m_net.get();
    for (int i = 0; i < 3; ++i) {
        VarnetNode& node = m_nodes.at(static_cast<std::size_t>(i));
        node.m_net = m_net.get();
        node.m_index = i;
        // value() gives an empty string where the list is shorter than three, while at() requires
        // a valid index.
        node.m_url = m_net->nodeUrls().value(i);
    }
    // This constructor is private and open to Devnet as a friend; std::make_unique could not call
    // it.
    m_tron.reset(new TronSimulator(m_net));
    // The devnet got the option through create(); this copy is what TronSimulator::strict()
    // returns without a request.
    m_tron->m_strict = m_options.strict;
    return true;
}

QStringList Devnet::nodeUrls() const {
    return m_net ? m_net->nodeUrls() : QStringList();
}

QString Devnet::tronUrl() const {
    return m_net ? m_net->tronUrl() : QString();
}

void Devnet::setStrict(bool strict) {
    m_options.strict = strict;
    started(m_net.get())
        .call("PUT", QStringLiteral("strict"), QJsonObject{{QStringLiteral("strict"), strict}});
    // Written directly, since TronSimulator::setStrict() would send a second request.
    if (m_tron)
        m_tron->m_strict = strict;
}

// Before start() the node list is empty, while tronApi keeps its default.
Config Devnet::config() const {
    Config config = Config::defaults();
    config.nodes = nodeUrls();
    if (m_net)
        config.tronApi = tronUrl();
    return config;
}

} // namespace devnet
