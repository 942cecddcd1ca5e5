// The TRON API simulator's own rules (what it refuses and why), and the whole TRON side end to end on
// the devnet: a new wallet, the faucet, a transfer, and a redemption of VRNT paid in USDT.
#include "app/crypto/hex.h"
#include "app/platform/sealed_storage.h"
#include "app/services/api_service.h"
#include "app/services/tron_api_service.h"
#include "app/services/tron_transfer_service.h"
#include "app/services/tron_wallet_service.h"
#include "tests/common/devnet_fixture.h"
#include "tests/common/test_env.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using devnet::TronChain;

namespace {

const QString kOwner = u"TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQk"_s;
const QString kOwnerKey = u"5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc1"_s;
const QString kOtherKey = u"878386efb78845b3355bd15ea4d39ef97d179cb712b77d5c12b6be415fffeffe"_s;
const QString kRecipient = u"TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq"_s;

QJsonObject transferRequest(double amount) {
    return QJsonObject{{u"owner_address"_s, kOwner},
                       {u"contract_address"_s, TronChain::usdtContract},
                       {u"function_selector"_s, u"transfer(address,uint256)"_s},
                       {u"parameter"_s, TronTransferService::callParameter(kRecipient, amount)},
                       {u"fee_limit"_s, 100000000},
                       {u"call_value"_s, 0},
                       {u"visible"_s, true}};
}

QJsonObject signedWith(QJsonObject transaction, const QString& key) {
    transaction.insert(u"signature"_s, QJsonArray{TronTransferService::signTransaction(
                                           transaction.value(u"txID"_s).toString(), key)});
    return transaction;
}

QString refusal(const QJsonObject& answer) {
    return TronTransferService::decodeHexMessage(answer.value(u"message"_s).toString());
}

} // namespace

class TestTronSimulator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsTransactionsWhoseIdIsTheHashOfTheRawData() {
        TronChain chain;
        chain.setTrxSun(kOwner, 10'000'000);
        const QJsonObject answer = chain.triggerSmartContract(transferRequest(1.0));
        QCOMPARE(answer.value(u"result"_s).toObject().value(u"result"_s), QJsonValue(true));
        const QJsonObject transaction = answer.value(u"transaction"_s).toObject();
        const QByteArray raw = crypto::hexToBytes(transaction.value(u"raw_data_hex"_s).toString());
        QCOMPARE(transaction.value(u"txID"_s).toString(),
                 QString::fromLatin1(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex()));
        // Two builds of the same call are two transactions.
        QVERIFY(chain.triggerSmartContract(transferRequest(1.0))
                    .value(u"transaction"_s)
                    .toObject()
                    .value(u"txID"_s) != transaction.value(u"txID"_s));
    }

    void refusesBadCalls_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("owner mistyped")
            << u"owner_address"_s << QJsonValue(u"TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQm"_s)
            << u"Invalid ownerAddress"_s;
        QTest::newRow("other contract")
            << u"contract_address"_s << QJsonValue(kRecipient) << u"No contract or not a smart contract"_s;
        QTest::newRow("short parameter")
            << u"parameter"_s << QJsonValue(QString(64, u'0')) << u"Invalid parameter"_s;
        QTest::newRow("amount above 64 bits")
            << u"parameter"_s << QJsonValue(QString(24, u'0') + QString(40, u'1') + QString(64, u'f'))
            << u"Invalid parameter"_s;
    }
    void refusesBadCalls() {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(QString, message);
        TronChain chain;
        chain.setTrxSun(kOwner, 10'000'000);
        QJsonObject request = transferRequest(1.0);
        request.insert(member, value);
        const QJsonObject result = chain.triggerSmartContract(request).value(u"result"_s).toObject();
        QCOMPARE(result.value(u"code"_s).toString(), u"CONTRACT_VALIDATE_ERROR"_s);
        QCOMPARE(refusal(result), message);
        QCOMPARE(chain.pendingCount(), 0);
    }

    void broadcastRules() {
        TronChain chain;
        chain.setTrxSun(kOwner, 10'000'000);
        chain.setUsdtUnits(kOwner, 5'000'000);
        const QJsonObject transaction =
            chain.triggerSmartContract(transferRequest(2.0)).value(u"transaction"_s).toObject();

        // Signed by someone else: the recovered key is not the owner's.
        QJsonObject answer = chain.broadcastTransaction(signedWith(transaction, kOtherKey));
        QCOMPARE(answer.value(u"code"_s).toString(), u"SIGERROR"_s);
        QVERIFY(refusal(answer).startsWith(u"Validate signature error"_s));

        // Altered after it was built.
        QJsonObject altered = signedWith(transaction, kOwnerKey);
        altered.insert(u"raw_data_hex"_s, u"00"_s + altered.value(u"raw_data_hex"_s).toString());
        QCOMPARE(chain.broadcastTransaction(altered).value(u"code"_s).toString(), u"SIGERROR"_s);

        // Never built here.
        QJsonObject unknown = transaction;
        unknown.insert(u"txID"_s, QString(64, u'a'));
        QCOMPARE(refusal(chain.broadcastTransaction(signedWith(unknown, kOwnerKey))),
                 u"Transaction unknown to this node"_s);

        answer = chain.broadcastTransaction(signedWith(transaction, kOwnerKey));
        QCOMPARE(answer.value(u"result"_s), QJsonValue(true));
        QCOMPARE(answer.value(u"txid"_s), transaction.value(u"txID"_s));
        QCOMPARE(chain.usdtUnits(kOwner), qint64(3'000'000));
        QCOMPARE(chain.usdtUnits(kRecipient), qint64(2'000'000));
        QCOMPARE(chain.trxSun(kOwner), 10'000'000 - TronChain::transferFeeSun);

        // The same transaction again.
        answer = chain.broadcastTransaction(signedWith(transaction, kOwnerKey));
        QCOMPARE(answer.value(u"code"_s).toString(), u"DUP_TRANSACTION_ERROR"_s);
        QCOMPARE(chain.usdtUnits(kOwner), qint64(3'000'000));
    }

    void faucetGivesOnlyNewAddresses() {
        TronChain chain;
        chain.setUsdtUnits(kRecipient, 7);
        chain.setFaucet(100, 200);
        chain.getAccount(QJsonObject{{u"address"_s, kOwner}, {u"visible"_s, true}});
        chain.getAccount(QJsonObject{{u"address"_s, kOwner}, {u"visible"_s, true}});
        chain.getAccount(QJsonObject{{u"address"_s, kRecipient}, {u"visible"_s, true}});
        QCOMPARE(chain.trxSun(kOwner), qint64(100));
        QCOMPARE(chain.usdtUnits(kOwner), qint64(200));
        QCOMPARE(chain.usdtUnits(kRecipient), qint64(7));
    }

    void stateSurvivesSaveAndLoad() {
        QTemporaryDir dir;
        TronChain chain;
        chain.setTrxSun(kOwner, 11);
        chain.setUsdtUnits(kRecipient, 22);
        QString error;
        QVERIFY2(chain.save(dir.filePath(u"tron.json"_s), &error), qPrintable(error));
        TronChain loaded;
        QVERIFY2(loaded.load(dir.filePath(u"tron.json"_s), &error), qPrintable(error));
        QCOMPARE(loaded.trxSun(kOwner), qint64(11));
        QCOMPARE(loaded.usdtUnits(kRecipient), qint64(22));
    }

    // The services on the devnet: a new TRON wallet is funded by the faucet, sends USDT, and the
    // balances drop by the amount and the fee; selling VRNT pays USDT to it.
    void endToEnd() {
        QTemporaryDir keyDir;
        SealedStorage::useKeyFileOnly(keyDir.path());
        ScopedSettings settings;
        DevnetFixture fx;
        fx.net().tron()->chain().setFaucet(devnet::TronSimulator::demoFaucetTrxSun,
                                           devnet::TronSimulator::demoFaucetUsdtUnits);
        Config config = fx.config();
        config.depositAddress = kRecipient;
        ScopedConfig scoped(config);
        QCOMPARE(config.tronApi, fx.net().tronUrl());

        const TronWalletRecord record = TronWalletService::createWallet();
        QCoro::waitFor(TronWalletService::saveWallet(record.mnemonic, record.address, record.privateKey));
        const QString address = QCoro::waitFor(TronWalletService::getAddress()).value_or(QString());
        QCOMPARE(QCoro::waitFor(TronApiService::getTrxBalance(address)), 100.0);
        QCOMPARE(QCoro::waitFor(TronApiService::getUsdtBalance(address)), 1000.0);

        const QString key = QCoro::waitFor(TronWalletService::getPrivateKey()).value_or(QString());
        const TronTransferResult sent = QCoro::waitFor(
            TronTransferService::sendUsdt(address, key, Config::current().depositAddress, 12.5));
        QVERIFY2(sent.success, qPrintable(sent.error));
        QCOMPARE(QCoro::waitFor(TronApiService::getUsdtBalance(address)), 987.5);
        QCOMPARE(QCoro::waitFor(TronApiService::getTrxBalance(address)), 95.0);
        QCOMPARE(QCoro::waitFor(TronApiService::getUsdtBalance(kRecipient)), 12.5);

        // Selling 150 VRNT pays 15 USDT to the TRON wallet through the simulator.
        const QString vrnt = DevnetFixture::address(7);
        fx.ledger().mint(vrnt, 500.0);
        const RedeemAnswer redeemed = QCoro::waitFor(ApiService::redeemVrnt(vrnt, address, 150.0));
        QVERIFY2(redeemed.success, qPrintable(redeemed.error));
        QCOMPARE(QCoro::waitFor(TronApiService::getUsdtBalance(address)), 1002.5);
        const devnet::TronTransfer payout = fx.net().tron()->chain().transfers().last();
        QCOMPARE(payout.to, address);
        QCOMPARE(payout.txId, redeemed.txId);

        SealedStorage::useKeyFileOnly({});
    }
};

QTEST_GUILESS_MAIN(TestTronSimulator)
#include "tst_tron_simulator.moc"
