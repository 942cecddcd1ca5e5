/*
 * Carries out TRON chain and simulator operations as control API requests to the devnet that net()
 * finds for each call. A chain inside a simulator uses the simulator's devnet; a chain or
 * simulator on its own creates one at first need, even from a const method, which is why the
 * pointers are mutable. A failure in that late creation ends the program, whereas listen() reports
 * it by returning false. State files are read and written in this process, and only their JSON
 * goes to the devnet.
 */
#include "tests/common/remote/remote_tron.h"

#include "app/crypto/base58.h"
#include "devnet/lib/wire.h"
#include "tests/common/remote/control_client.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace devnet {

namespace {

// For the net() functions, which return a reference and so cannot report a failure. The "%s"
// format keeps a percent sign in the error text from being read as a conversion.
std::shared_ptr<RemoteDevnet> made(const DevnetOptions& options) {
    QString error;
    std::shared_ptr<RemoteDevnet> net = RemoteDevnet::create(options, &error);
    if (!net)
        qFatal("%s", qPrintable(error));
    return net;
}

// Holds only the field being set, so setTrxSun() and setUsdtUnits() each name just their own
// balance. A qint64 is stored as a JSON integer and stays exact above 2^53, where a double would
// round.
QJsonObject unitsBody(const char* name, qint64 units) {
    return QJsonObject{{QString::fromLatin1(name), units}};
}

} // namespace

TronChain::TronChain() = default;

TronChain::TronChain(TronSimulator* simulator)
    : m_simulator(simulator) {}

TronChain::~TronChain() = default;

std::optional<QByteArray> TronChain::addressPayload(const QString& address) {
    const std::optional<QByteArray> payload = crypto::base58CheckDecode(address);
    // A TRON address decodes to 21 bytes: the prefix 0x41 and a 20-byte account. The size is
    // tested first, so at(0) never reads an empty array. A Bitcoin address starting with "1" also
    // decodes to 21 bytes, but its prefix 0x00 is refused here.
    if (!payload || payload->size() != 21 || payload->at(0) != '\x41')
        return std::nullopt;
    return payload;
}

// Lower-case hex of the UTF-8 bytes, two digits for each byte: "OK" becomes "4f4b", and a single
// "é" becomes "c3a9".
QString TronChain::hexMessage(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toHex());
}

// A simulator's chain must share the simulator's devnet, or the two would show different states;
// m_own is used only without a simulator.
RemoteDevnet& TronChain::net() const {
    if (m_simulator)
        return m_simulator->net();
    if (!m_own) {
        m_own = made({});
        // Interval 0 turns off timed blocks. It is sent once, right after creation and before the
        // caller's own request.
        m_own->call("PUT", QStringLiteral("tron/block-interval"), QJsonObject{{QStringLiteral("ms"), 0}});
    }
    return *m_own;
}

qint64 TronChain::energyFeeSun() const {
    return net()
        .call("GET", QStringLiteral("tron/energy-fee"))
        .toObject()
        .value(QStringLiteral("sun"))
        .toInteger();
}

void TronChain::setEnergyFeeSun(qint64 sun) {
    net().call("PUT", QStringLiteral("tron/energy-fee"), QJsonObject{{QStringLiteral("sun"), sun}});
}

qint64 TronChain::produceBlock() {
    return net()
        .call("POST", QStringLiteral("tron/blocks"))
        .toObject()
        .value(QStringLiteral("number"))
        .toInteger();
}

// Fetched anew at each call: with timed blocks running, headBlockNumber() and headBlockTimestamp()
// called one after the other may describe different blocks.
QJsonObject TronChain::head() const {
    return net().call("GET", QStringLiteral("tron/blocks/head")).toObject();
}

qint64 TronChain::headBlockNumber() const {
    return head().value(QStringLiteral("number")).toInteger();
}

qint64 TronChain::headBlockTimestamp() const {
    return head().value(QStringLiteral("timestamp")).toInteger();
}

void TronChain::advanceClock(qint64 ms) {
    net().call("POST", QStringLiteral("tron/clock/advance"), QJsonObject{{QStringLiteral("ms"), ms}});
}

// Advancing by 0 ms leaves the clock where it is, and the answer carries the current time.
qint64 TronChain::now() const {
    return net()
        .call("POST", QStringLiteral("tron/clock/advance"), QJsonObject{{QStringLiteral("ms"), 0}})
        .toObject()
        .value(QStringLiteral("now"))
        .toInteger();
}

// The address goes into the path as it stands; base58 has only letters and digits, so nothing in
// it needs escaping.
QJsonValue TronChain::account(const QString& address) const {
    return net().call("GET", QStringLiteral("tron/accounts/") + address);
}

qint64 TronChain::trxSun(const QString& address) const {
    return account(address).toObject().value(QStringLiteral("trx_sun")).toInteger();
}

qint64 TronChain::usdtUnits(const QString& address) const {
    return account(address).toObject().value(QStringLiteral("usdt_units")).toInteger();
}

// The amount is in sun, 1,000,000 to one TRX: 2.5 TRX is passed as 2500000.
void TronChain::setTrxSun(const QString& address, qint64 sun) {
    net().call("PUT", QStringLiteral("tron/accounts/") + address, unitsBody("trx_sun", sun));
}

void TronChain::setUsdtUnits(const QString& address, qint64 units) {
    net().call("PUT", QStringLiteral("tron/accounts/") + address, unitsBody("usdt_units", units));
}

void TronChain::setFaucet(qint64 trxSun, qint64 usdtUnits) {
    net().call("PUT", QStringLiteral("tron/faucet"),
               QJsonObject{{QStringLiteral("trx_sun"), trxSun}, {QStringLiteral("usdt_units"), usdtUnits}});
}

// The name becomes the last path segment, so "getaccount" posts to tron/chain/getaccount. The
// request and the answer's object pass through unchanged; a refused call does not return here but
// ends the program in call().
QJsonObject TronChain::chainCall(const char* name, const QJsonObject& request) const {
    return net().call("POST", QStringLiteral("tron/chain/") + QLatin1String(name), request).toObject();
}

QJsonObject TronChain::getAccount(const QJsonObject& request) {
    return chainCall("getaccount", request);
}

QJsonObject TronChain::triggerConstantContract(const QJsonObject& request) {
    return chainCall("triggerconstantcontract", request);
}

QJsonObject TronChain::triggerSmartContract(const QJsonObject& request) {
    return chainCall("triggersmartcontract", request);
}

QJsonObject TronChain::broadcastTransaction(const QJsonObject& request) {
    return chainCall("broadcasttransaction", request);
}

QJsonObject TronChain::getTransactionById(const QJsonObject& request) const {
    return chainCall("gettransactionbyid", request);
}

QJsonObject TronChain::getTransactionInfoById(const QJsonObject& request) const {
    return chainCall("gettransactioninfobyid", request);
}

QJsonObject TronChain::getChainParameters() const {
    return chainCall("getchainparameters", {});
}

QList<TronTransfer> TronChain::transfers() const {
    const QJsonValue list = net().call("GET", QStringLiteral("tron/transfers"));
    const std::optional<QList<TronTransfer>> transfers =
        wire::listFrom<TronTransfer>(list, &wire::tronTransferFrom);
    if (!transfers)
        qFatal("devnet control: malformed TRON transfers");
    return *transfers;
}

int TronChain::pendingCount() const {
    return net()
        .call("GET", QStringLiteral("tron/pending"))
        .toObject()
        .value(QStringLiteral("count"))
        .toInt();
}

QJsonObject TronChain::toJson() const {
    return net().call("GET", QStringLiteral("tron/state")).toObject();
}

bool TronChain::fromJson(const QJsonObject& object, QString* error) {
    // A state the chain refuses is an answer, not the end of the program.
    return net().tryCall("PUT", QStringLiteral("tron/state"), object, error).has_value();
}

bool TronChain::save(const QString& path, QString* error) const {
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure at any
    // step leaves an earlier file at this path as it was.
    QSaveFile file(path);
    // The order matters: the state is fetched only once the file is open, and commit() runs only
    // after a successful write.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(toJson()).toJson()) < 0 ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool TronChain::load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // One test for two cases: text that does not parse gives a null document, and valid JSON such
    // as [1,2] gives an array. Neither reaches the devnet.
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("%1 is not a TRON state file: %2").arg(path, parseError.errorString());
        return false;
    }
    return fromJson(document.object(), error);
}

TronSimulator::TronSimulator()
    : m_chain(this) {}

// m_chain is declared last, so m_net is already set when the chain receives this pointer; the
// chain's constructor only stores it.
TronSimulator::TronSimulator(std::shared_ptr<RemoteDevnet> net)
    : m_net(std::move(net))
    , m_chain(this) {}

TronSimulator::~TronSimulator() = default;

// m_strict goes into the options, so a setStrict() made before the first request still takes
// effect.
RemoteDevnet& TronSimulator::net() const {
    if (!m_net) {
        DevnetOptions options;
        options.strict = m_strict;
        m_net = made(options);
    }
    return *m_net;
}

bool TronSimulator::listen(quint16 port) {
    // An existing devnet keeps its port, so only 0 or that same port succeeds: with 50123 in use,
    // listen(0) and listen(50123) return true, listen(50124) false. The parameter hides port(),
    // hence this->port().
    if (m_net)
        return port == 0 || port == this->port();
    DevnetOptions options;
    options.strict = m_strict;
    options.tronPort = port;
    QString error;
    // On failure m_net stays null, so listen() can be tried again, for instance with another port.
    m_net = RemoteDevnet::create(options, &error);
    if (!m_net)
        qWarning().noquote() << error;
    return m_net != nullptr;
}

// Without a devnet this creates one and thereby settles the port, so a specific port must be asked
// for with listen() first.
quint16 TronSimulator::port() const {
    return portOf(net().tronUrl());
}

QString TronSimulator::baseUrl() const {
    return net().tronUrl();
}

void TronSimulator::setFault(const Fault& fault) {
    net().call("PUT", QStringLiteral("tron/fault"), wire::toJson(fault));
}

Fault TronSimulator::fault() const {
    const std::optional<Fault> fault = wire::faultFrom(net().call("GET", QStringLiteral("tron/fault")));
    if (!fault)
        qFatal("devnet control: malformed TRON fault");
    return *fault;
}

void TronSimulator::setStrict(bool strict) {
    m_strict = strict;
    // Tests m_net instead of calling net(), which would create a devnet just to set the flag;
    // without one, the stored value waits for the creation.
    if (m_net)
        m_net->call("PUT", QStringLiteral("tron/strict"), QJsonObject{{QStringLiteral("strict"), strict}});
}

void TronSimulator::setBlockIntervalMs(int ms) {
    net().call("PUT", QStringLiteral("tron/block-interval"), QJsonObject{{QStringLiteral("ms"), ms}});
}

int TronSimulator::blockIntervalMs() const {
    return net()
        .call("GET", QStringLiteral("tron/block-interval"))
        .toObject()
        .value(QStringLiteral("ms"))
        .toInt();
}

QList<TronRequest> TronSimulator::requests() const {
    const QJsonValue list = net().call("GET", QStringLiteral("tron/requests"));
    const std::optional<QList<TronRequest>> requests =
        wire::listFrom<TronRequest>(list, &wire::tronRequestFrom);
    if (!requests)
        qFatal("devnet control: malformed TRON requests");
    return *requests;
}

// The devnet does the counting, so the logged requests themselves are not transferred as they are
// by requests().
int TronSimulator::requestCount(const QString& path) const {
    const QUrlQuery query{{QStringLiteral("path"), path}};
    return net()
        .call("GET", QStringLiteral("tron/requests/count"), {}, query)
        .toObject()
        .value(QStringLiteral("count"))
        .toInt();
}

void TronSimulator::clearRequests() {
    net().call("DELETE", QStringLiteral("tron/requests"));
}

} // namespace devnet
