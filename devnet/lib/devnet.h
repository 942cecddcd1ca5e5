#pragma once

#include "app/platform/config.h"
#include "devnet/lib/ledger.h"
#include "devnet/lib/types.h"
#include "devnet/lib/varnet_node.h"

#include <QObject>
#include <QStringList>

#include <array>

namespace devnet {

// The TRON API simulator lives in devnet/lib/tron_*; Devnet starts it beside the nodes.
class TronSimulator;

// Three Varnet nodes over one ledger, and the TRON API simulator, all on 127.0.0.1.
class Devnet : public QObject {
    Q_OBJECT
public:
    explicit Devnet(DevnetOptions options = {}, QObject* parent = nullptr);
    ~Devnet() override;

    bool start(QString* error = nullptr);

    Ledger& ledger() { return m_ledger; }
    VarnetNode& node(int index) { return *m_nodes.at(static_cast<std::size_t>(index)); }
    const VarnetNode& node(int index) const { return *m_nodes.at(static_cast<std::size_t>(index)); }
    QStringList nodeUrls() const;

    TronSimulator* tron() const { return m_tron; }
    QString tronUrl() const;

    // Turns strict request checking on or off for the three nodes and the TRON simulator.
    void setStrict(bool strict);

    // The wallet's configuration pointing at this devnet.
    Config config() const;

    const DevnetOptions& options() const { return m_options; }

private:
    DevnetOptions m_options;
    Ledger m_ledger;
    std::array<VarnetNode*, 3> m_nodes{};
    TronSimulator* m_tron = nullptr;
    quint16 m_tronPort = 0;
};

} // namespace devnet
