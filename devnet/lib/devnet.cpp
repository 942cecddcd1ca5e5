/*
 * Assembles one devnet: nodes that share a single ledger, and a TRON simulator that pays out the
 * ledger's redemptions. start() restores saved state, hooks up saving on change, opens the ports
 * and connects the two sides last; the URLs and the client Config are meant to be read after it
 * has succeeded. With no state file set, nothing is loaded or saved.
 */
#include "devnet/lib/devnet.h"

#include "devnet/lib/tron_simulator.h"

#include <QDebug>
#include <QFileInfo>

namespace devnet {

Devnet::Devnet(DevnetOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options)) {
    for (auto& node : m_nodes)
        node = new VarnetNode(m_ledger, this);
}

Devnet::~Devnet() {
    // The callback captures this, so it is removed before the members and child objects are taken
    // down.
    m_ledger.setChangedCallback(nullptr);
}

bool Devnet::start(QString* error) {
    const auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // A path with no file behind it is a first run and not an error. A file that fails to load
    // stops the start before saving is hooked up, so it is not overwritten.
    if (!m_options.stateFile.isEmpty() && QFileInfo::exists(m_options.stateFile)) {
        QString loadError;
        if (!m_ledger.load(m_options.stateFile, &loadError))
            return fail(loadError);
    }
    m_ledger.setFaucetAmount(m_options.faucetAmount);
    if (!m_options.stateFile.isEmpty()) {
        const QString path = m_options.stateFile;
        // Installed after loading and setting the faucet, so neither can trigger a save. A failed
        // save is only logged and the devnet keeps running.
        m_ledger.setChangedCallback([this, path] {
            QString saveError;
            if (!m_ledger.save(path, &saveError))
                qWarning().noquote() << "devnet:" << saveError;
        });
    }
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        m_nodes[i]->setInfo(m_options.info);
        // A failure returns at once and leaves nodes already started as they are; the caller has
        // to discard the Devnet, as ControlServer::create does.
        if (!m_nodes[i]->listen(m_options.nodePorts[i]))
            return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(m_options.nodePorts[i]));
        m_nodes[i]->setFault(m_options.faults[i]);
        m_nodes[i]->setStrict(m_options.strict);
    }
    // The TRON API simulator: its state sits beside the ledger's, its faucet runs when the VRNT one
    // does (a demo), and redemptions pay their USDT through it.
    m_tron = new TronSimulator(this);
    m_tron->setStrict(m_options.strict);
    if (m_options.faucetAmount > 0)
        m_tron->chain().setFaucet(TronSimulator::demoFaucetTrxSun, TronSimulator::demoFaucetUsdtUnits);
    if (!m_options.stateFile.isEmpty()) {
        // The simulator has a file of its own next to the ledger's: "net.json" gives
        // "net.json.tron". It follows the same order, loading first and saving on change
        // afterwards.
        const QString tronState = m_options.stateFile + QStringLiteral(".tron");
        QString loadError;
        if (QFileInfo::exists(tronState) && !m_tron->chain().load(tronState, &loadError))
            return fail(loadError);
        m_tron->chain().setChangedCallback([this, tronState] {
            QString saveError;
            if (!m_tron->chain().save(tronState, &saveError))
                qWarning().noquote() << "devnet:" << saveError;
        });
    }
    if (!m_tron->listen(m_options.tronPort))
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(m_options.tronPort));
    // Taken from the simulator and not from the options, where the port may be 0 for any free one.
    m_tronPort = m_tron->port();
    m_ledger.setPayoutHook(m_tron->payoutHook());
    return true;
}

void Devnet::setStrict(bool strict) {
    // Stored as well as passed on, so a value set before start() is the one start() applies; until
    // then there is no simulator to tell.
    m_options.strict = strict;
    for (VarnetNode* node : m_nodes)
        node->setStrict(strict);
    if (m_tron)
        m_tron->setStrict(strict);
}

QStringList Devnet::nodeUrls() const {
    QStringList urls;
    for (const VarnetNode* node : m_nodes)
        urls << node->baseUrl();
    return urls;
}

QString Devnet::tronUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_tronPort);
}

Config Devnet::config() const {
    // Starts from the defaults and replaces just the endpoints, so the other settings stay as a
    // normal client has them. Before start() the default TRON address remains in place.
    Config config = Config::defaults();
    config.nodes = nodeUrls();
    if (m_tron)
        config.tronApi = tronUrl();
    return config;
}

} // namespace devnet
