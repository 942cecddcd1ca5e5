#pragma once

// The ground of the TRON side's screen tests (the TRON wallet and its send screen, buying, selling),
// as a base class of the test object:
//     class TestBuyScreen : public gui::TronScreenTest {
//     private Q_SLOTS:
//         void init() { setUpTron(); }
//         void cleanup() { tearDownTron(); }
//         void buys() { const TronWalletRecord record = storeWallet(20, 50); ... chain().produceBlock(); }
//     };

#include "app/services/tron_wallet_service.h"
#include "tests/common/screen_test.h"

namespace gui {

// USDT's smallest units (six decimals) in one USDT.
inline constexpr qint64 kUnitsPerUsdt = 1'000'000;

class TronScreenTest : public ScreenTest {
protected:
    // From the test's init(): setUp() with the devnet's TRON chain making blocks only when a test
    // makes one, and the transfer service polling for a receipt every 20 ms, for up to a minute.
    void setUpTron();
    // From the test's cleanup(): the transfer service's own receipt timing again, then tearDown().
    void tearDownTron();

    devnet::TronSimulator& simulator() { return *m_devnet->net().tron(); }
    devnet::TronChain& chain() { return simulator().chain(); }

    // Stores a TRON wallet made from a fresh phrase, the way the wallet screen does, holding `usdt`
    // USDT and `trx` TRX on the chain.
    TronWalletRecord storeWallet(double usdt, double trx);
    // Changes a wallet between a transfer's summary and its block, as a real chain can: the TRX and
    // the USDT it holds (in sun and units; -1 leaves a balance as it is).
    void changeMeanwhile(const QString& address, qint64 trxSun, qint64 usdtUnits);
};

} // namespace gui
