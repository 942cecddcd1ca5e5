/*
 * Sets up and undoes the TRON conditions of a screen test and puts balances on the simulated
 * chain. setUpTron and tearDownTron belong in pairs, because the receipt timing is static and
 * would otherwise carry over into later tests.
 */
#include "tests/common/tron_screen_test.h"

#include "app/services/tron_transfer_service.h"

namespace gui {

void TronScreenTest::setUpTron() {
    setUp();
    simulator().setBlockIntervalMs(0);
    TronTransferService::setReceiptTiming(/*pollMs=*/20, /*waitMs=*/60000);
}

void TronScreenTest::tearDownTron() {
    TronTransferService::setReceiptTiming(TronTransferService::receiptPollMs,
                                          TronTransferService::receiptWaitMs);
    tearDown();
}

TronWalletRecord TronScreenTest::storeWallet(double usdt, double trx) {
    const TronWalletRecord record = TronWalletService::createWallet();
    TronWalletService::saveWalletSync(record.mnemonic, record.address, record.privateKey);
    // Fractions below one unit are cut off: 20 USDT becomes 20,000,000 units.
    chain().setUsdtUnits(record.address, static_cast<qint64>(usdt * kUnitsPerUsdt));
    chain().setTrxSun(record.address, static_cast<qint64>(trx * 1'000'000));
    return record;
}

void TronScreenTest::changeMeanwhile(const QString& address, qint64 trxSun, qint64 usdtUnits) {
    // Zero is a real balance to set, so only negative values mean "leave it".
    if (trxSun >= 0)
        chain().setTrxSun(address, trxSun);
    if (usdtUnits >= 0)
        chain().setUsdtUnits(address, usdtUnits);
}

} // namespace gui
