// WalletService: the wallet store and derivation, the amount and address rules.
// Known-answer addresses come from wallet_vectors.py beside this file (hashlib only).
#include "app/platform/sealed_storage.h"
#include "app/platform/settings_store.h"
#include "app/services/wallet_service.h"
#include "tests/common/test_env.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The mark of a sealed value: DPAPI on Windows, the data-key seal elsewhere.
#ifdef Q_OS_WIN
const QString kSealMarker = QStringLiteral("dpapi:");
#else
// Used both as a prefix and for its length: the test that damages a sealed seed skips the marker
// plus 20 characters, which is position 30 with this 10-character marker.
const QString kSealMarker = QStringLiteral("sealed:v1:");
#endif

// The phrase must stay in step with kAbandonAddresses, which holds its expected results.
const QString kAbandon =
    u"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"_s;
// Lower case with single spaces is the normal form. Tests compare the stored phrase with this text
// exactly, even after saving a padded, upper-case copy.
const QString kOzone = u"ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic"_s;
// Compared word for word with WalletError::text(). Both deriveAddress, for an index outside 0..11,
// and addWallet, for a thirteenth address, must give this message.
const QString kLimitText = u"Достигнут предел: 12 адресов"_s;

// Address i of kAbandon for i = 0..11.
const QStringList kAbandonAddresses = {
    QStringLiteral("T5eb00bbddcf069084889a8ab915556816"),
    QStringLiteral("Tdcf069084889a8ab9155568165f5c453c"),
    QStringLiteral("T4889a8ab9155568165f5c453ccb85e708"),
    QStringLiteral("T9155568165f5c453ccb85e70811aaed6f"),
    QStringLiteral("T65f5c453ccb85e70811aaed6f6da5fc19"),
    QStringLiteral("Tccb85e70811aaed6f6da5fc19a5ac40b3"),
    QStringLiteral("T811aaed6f6da5fc19a5ac40b389cd370d"),
    QStringLiteral("Tf6da5fc19a5ac40b389cd370d086206de"),
    QStringLiteral("T9a5ac40b389cd370d086206dec8aa6c43"),
    QStringLiteral("T389cd370d086206dec8aa6c43daea6690"),
    QStringLiteral("Td086206dec8aa6c43daea6690f20ad3d8"),
    QStringLiteral("Tec8aa6c43daea6690f20ad3d8d48b2d2c"),
};

// In this pattern "$" would also match before a final newline, so the test that uses it checks the
// length of 34 as well.
const QRegularExpression kAddressShape(u"^T[0-9a-f]{33}$"_s);

// QCoro 0.8's waitFor() never returns when the task throws (its helper coroutine swallows the
// exception and the nested loop is started anyway), so the tests wait with this instead: it
// rethrows what the task threw, as a caller's co_await would.
template <typename T>
QCoro::Task<> collect(QCoro::Task<T>& task, std::optional<T>& result, std::exception_ptr& error, bool& done) {
    // The references point to locals of awaitTask, so this coroutine may write through them only
    // while awaitTask is still running. The exception is kept as a pointer because nobody awaits
    // the collector, and a throw from here would be lost.
    try {
        // optional::emplace builds the value in place, so T needs no default constructor.
        result.emplace(co_await task);
    } catch (...) {
        // The same pointer is later passed to rethrow_exception, so the caller sees the original
        // type and can tell a WalletError from a SettingsError or a SealError.
        error = std::current_exception();
    }
    // Set last and on both paths. The waiting loop stops on this flag, so the result or the error
    // has to be in place before it.
    done = true;
}

// A task without a value needs its own overload, as std::optional<void> cannot exist. With a
// Task<> and an optional<bool> the template would deduce two different types for T and drop out,
// which leaves this one.
QCoro::Task<> collect(QCoro::Task<>& task, std::optional<bool>& result, std::exception_ptr& error,
                      bool& done) {
    try {
        // There is nothing to keep from the co_await, but it must still run to the end so that an
        // exception surfaces here.
        co_await task;
        result.emplace(true);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

// Runs the event loop until the task ends, then returns its value or rethrows its exception. The
// task is taken by rvalue reference: the temporary in the caller's expression lives until this
// call returns, so the collector may hold a reference to it.
template <typename T> auto awaitTask(QCoro::Task<T>&& task) {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    // Starts empty and is filled only when the task succeeds, so both the timeout and the error
    // must be ruled out before it is read.
    std::optional<Value> result;
    std::exception_ptr error;
    bool done = false;
    // The returned Task has to be kept in a variable for as long as the loop runs. It owns the
    // collector that fills the three locals above.
    auto collector = collect(task, result, error, done);
    // In milliseconds. A task that hangs then fails its own test instead of blocking the whole
    // run.
    const QDeadlineTimer deadline(10000);
    // AllEvents without WaitForMoreEvents returns as soon as the queue is empty, so this loop
    // polls. The 50 ms bound makes sure the deadline is looked at again even under a steady flow
    // of events.
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Checked before the error and the result, since after a timeout both are still empty.
    if (!done)
        throw std::runtime_error("the task did not finish within 10 s");
    if (error)
        std::rethrow_exception(error);
    // For a void task the function has no return value and the bool placeholder is dropped.
    // Otherwise the auto return type yields a value, not a reference into the local optional.
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Gives the empty case the type std::optional<QString>. A bare std::nullopt has a type of its own,
// while a data row must match the type of its column exactly.
std::optional<QString> none() {
    return std::nullopt;
}

} // namespace

// One instance runs the whole suite. The key folder is shared by all tests, while the settings are
// replaced around every test function and every data row, so no test may count on what another one
// stored. The async calls go through awaitTask; the Sync variants are used where the setup or the
// expected exception needs no event loop.
class TestWalletService : public QObject {
    Q_OBJECT

private:
    // Deleted together with the test object, hence after cleanupTestCase has already passed an
    // empty path in its place.
    QTemporaryDir m_keyDir;
    // Holds a value only between init() and cleanup(), so rawSettings() may be called only from
    // within a test.
    std::unique_ptr<ScopedSettings> m_settings;

    static QString storedMnemonic() {
        // Goes around WalletService on purpose: a check of what was stored should not depend on
        // the service's own way of reading it.
        return SealedStorage::unseal(SettingsStore::readText(u"wallet_seed"_s).value_or(QString()));
    }

    // Reads the bytes on disk rather than the settings object, which shows whether a change really
    // reached the file, or whether a failed one left it untouched.
    QByteArray rawSettings() const {
        QFile file(m_settings->filePath());
        // A file that does not exist yet reads as empty. Two such reads compare equal, so a test
        // that looks for the absence of something must first check that there is content.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // The three clear keys as one comparable value.
    static QString bookkeeping() {
        // The order is address|index|count, with "-" and -1 for absent keys. An empty store gives
        // "-|-1|-1" and a freshly saved wallet gives "T...|0|1", so an absent index differs from a
        // stored 0.
        return u"%1|%2|%3"_s.arg(SettingsStore::readText(u"wallet_address"_s).value_or(u"-"_s))
            .arg(SettingsStore::readInt(u"wallet_active_index"_s).value_or(-1))
            .arg(SettingsStore::readInt(u"wallet_count"_s).value_or(-1));
    }

private Q_SLOTS:
    // A failed check in here makes Qt Test skip the test functions, so none of them runs without a
    // valid key folder.
    void initTestCase() {
        QVERIFY(m_keyDir.isValid());
        // Never the user's Secret Service or data directory.
        SealedStorage::useKeyFileOnly(m_keyDir.path());
    }

    void cleanupTestCase() { SealedStorage::useKeyFileOnly({}); }

    // Qt Test calls this before each test function and again before each data row, so every row
    // starts from new settings.
    void init() { m_settings = std::make_unique<ScopedSettings>(); }
    // Resetting here means the old ScopedSettings is gone before init() builds the next. A plain
    // reassignment would construct the new one while the old one still existed.
    void cleanup() { m_settings.reset(); }

    // --- derivation ---------------------------------------------------------------------------

    void deriveAddress_data() {
        // Indices 0 and 11 are the two ends of the valid range. Index 1 shows the step between
        // neighbours: its address starts at the ninth digit of address 0.
        QTest::addColumn<QString>("mnemonic");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("address");
        QTest::newRow("abandon-about #0") << QStringLiteral("abandon abandon abandon abandon abandon abandon "
                                                            "abandon abandon abandon abandon abandon about")
                                          << 0 << QStringLiteral("T5eb00bbddcf069084889a8ab915556816");
        QTest::newRow("abandon-about #1") << QStringLiteral("abandon abandon abandon abandon abandon abandon "
                                                            "abandon abandon abandon abandon abandon about")
                                          << 1 << QStringLiteral("Tdcf069084889a8ab9155568165f5c453c");
        QTest::newRow("abandon-about #11")
            << QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                              "abandon abandon about")
            << 11 << QStringLiteral("Tec8aa6c43daea6690f20ad3d8d48b2d2c");
        QTest::newRow("legal-yellow #0")
            << QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow")
            << 0 << QStringLiteral("T878386efb78845b3355bd15ea4d39ef97");
        QTest::newRow("legal-yellow #1")
            << QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow")
            << 1 << QStringLiteral("Tb78845b3355bd15ea4d39ef97d179cb71");
        QTest::newRow("legal-yellow #11")
            << QStringLiteral("legal winner thank year wave sausage worth useful legal winner thank yellow")
            << 11 << QStringLiteral("T55e51fbff09828f682052a20faa6addbb");
        QTest::newRow("ozone-picnic #0")
            << QStringLiteral("ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic")
            << 0 << QStringLiteral("Te2f88a043776c828063d4c3c97173944d");
        QTest::newRow("ozone-picnic #1")
            << QStringLiteral("ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic")
            << 1 << QStringLiteral("T3776c828063d4c3c97173944d32cf847a");
        QTest::newRow("ozone-picnic #11")
            << QStringLiteral("ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic")
            << 11 << QStringLiteral("Tc9934e1a48e562315ce22bf85f89459df");
        QTest::newRow("scheme-borrow #0")
            << QStringLiteral("scheme spot photo card baby mountain device kick cradle pact join borrow") << 0
            << QStringLiteral("T00e1e39a39e23735adab690d0ffbefda6");
        QTest::newRow("scheme-borrow #1")
            << QStringLiteral("scheme spot photo card baby mountain device kick cradle pact join borrow") << 1
            << QStringLiteral("T39e23735adab690d0ffbefda6cacc063b");
        QTest::newRow("scheme-borrow #11")
            << QStringLiteral("scheme spot photo card baby mountain device kick cradle pact join borrow")
            << 11 << QStringLiteral("Td58a02224cbefca4146a083951b70be2a");
    }

    void deriveAddress() {
        QFETCH(QString, mnemonic);
        QFETCH(int, index);
        QFETCH(QString, address);
        // The index is the only input besides the phrase, and nothing is saved beforehand:
        // derivation does not need a stored wallet.
        QCOMPARE(WalletService::deriveAddress(mnemonic, index), address);
    }

    void deriveAddressFailsFromIndexTwelve_data() {
        // The seed is 64 bytes, or 128 hex digits, and address i takes 33 digits from position 8 *
        // i. Index 11 ends at 88 + 33 = 121 and fits, index 12 would need 96 + 33 = 129. At 16 the
        // window starts at 128, where nothing is left. Rows 12 to 15 matter most, as a plain
        // substring there would give a short address instead of an error.
        QTest::addColumn<int>("index");
        QTest::newRow("12") << 12;
        QTest::newRow("13") << 13;
        QTest::newRow("15") << 15;
        QTest::newRow("16 (empty window)") << 16;
        QTest::newRow("17 (past the seed)") << 17;
        QTest::newRow("1000") << 1000;
        QTest::newRow("INT_MAX") << INT_MAX;
        QTest::newRow("-1") << -1;
    }

    void deriveAddressFailsFromIndexTwelve() {
        QFETCH(int, index);
        // A try block instead of QVERIFY_THROWS_EXCEPTION, because the message is compared too. An
        // exception of another type is not caught here and fails the test.
        try {
            WalletService::deriveAddress(kAbandon, index);
            QFAIL("no range error");
        } catch (const WalletError& error) {
            QCOMPARE(error.text(), kLimitText);
        }
    }

    // Checks the full table, then the overlap inside the table itself, so a mistyped constant is
    // noticed even if the service happened to agree with it.
    void allTwelveAddressesAreWindowsOntoTheSeed() {
        for (int i = 0; i < 12; ++i) {
            const QString address = WalletService::deriveAddress(kAbandon, i);
            QCOMPARE(address, kAbandonAddresses.at(i));
            // The letter "T" and 33 hex digits.
            QCOMPARE(address.size(), 34);
            QVERIFY2(kAddressShape.match(address).hasMatch(), qPrintable(address));
        }
        // Digits 9..33 of address i are digits 1..25 of address i + 1 (counting after the "T").
        for (int i = 0; i + 1 < 12; ++i)
            QCOMPARE(kAbandonAddresses.at(i).mid(1 + 8, 25), kAbandonAddresses.at(i + 1).mid(1, 25));
    }

    void capitalsAndPaddingDeriveTheSameAddresses() {
        // Mixes spaces, a tab and a newline around the phrase, as pasted text may have them. The
        // inner spaces stay single, since doubled ones make a phrase invalid.
        const QString shouted = u"  \t"_s + kOzone.toUpper() + u" \n"_s;
        for (int i : {0, 1, 11})
            QCOMPARE(WalletService::deriveAddress(shouted, i), WalletService::deriveAddress(kOzone, i));

        awaitTask(WalletService::saveWallet(shouted));
        // The phrase is normalised before it is sealed: the stored text is the lower-case, trimmed
        // form and not what was typed.
        QCOMPARE(storedMnemonic(), kOzone);
        QCOMPARE(awaitTask(WalletService::getAddress()), WalletService::deriveAddress(kOzone, 0));
    }

    // --- the store's life cycle ---------------------------------------------------------------

    void emptyStore() {
        QCOMPARE(awaitTask(WalletService::hasWallet()), false);
        QCOMPARE(awaitTask(WalletService::getAddress()), none());
        QCOMPARE(awaitTask(WalletService::getAllAddresses()), QStringList());
        // Index 0 is also the answer for an empty store, so it says nothing about whether a wallet
        // exists. That is for hasWallet to tell.
        QCOMPARE(awaitTask(WalletService::getActiveIndex()), 0);
    }

    void saveWalletWritesTheFourKeys() {
        awaitTask(WalletService::saveWallet(kAbandon));
        QVERIFY(awaitTask(WalletService::hasWallet()));
        QCOMPARE(awaitTask(WalletService::getAddress()), kAbandonAddresses.at(0));
        QCOMPARE(awaitTask(WalletService::getAllAddresses()), QStringList{kAbandonAddresses.at(0)});
        QCOMPARE(awaitTask(WalletService::getActiveIndex()), 0);

        // Read as raw text first, because unsealing alone would not show that the stored form
        // carries the marker.
        const QString seed = SettingsStore::readText(u"wallet_seed"_s).value_or(QString());
        QVERIFY2(seed.startsWith(kSealMarker), "wallet_seed is not sealed");
        QCOMPARE(SealedStorage::unseal(seed), kAbandon);
        // Comparing with a filled optional also rules out an absent key, which getActiveIndex
        // would report as 0 all the same.
        QCOMPARE(SettingsStore::readInt(u"wallet_active_index"_s), std::optional<qint64>(0));
        QCOMPARE(SettingsStore::readInt(u"wallet_count"_s), std::optional<qint64>(1));
        // Integers are stored as integers, not as texts or variants.
        const QByteArray raw = rawSettings();
        // The line ending is part of the search, as "wallet_count=1" alone would also match 10, 11
        // or 12. Both endings are allowed because the platforms differ.
        QVERIFY2(raw.contains("wallet_count=1\n") || raw.contains("wallet_count=1\r\n"), raw.constData());
        // No line ending is needed here: a decimal integer that begins with 0 is 0.
        QVERIFY2(raw.contains("wallet_active_index=0"), raw.constData());
    }

    // The two additions leave index 2 and count 3. The second save must put both back to 0 and 1,
    // or the new phrase would list addresses the user never asked for.
    void saveWalletOverwritesAnEarlierWallet() {
        awaitTask(WalletService::saveWallet(kAbandon));
        awaitTask(WalletService::addWallet());
        awaitTask(WalletService::addWallet());
        awaitTask(WalletService::saveWallet(kOzone));
        QCOMPARE(storedMnemonic(), kOzone);
        QCOMPARE(bookkeeping(), u"%1|0|1"_s.arg(WalletService::deriveAddress(kOzone, 0)));
    }

    void addWalletUpToTheLimit() {
        WalletService::saveWalletSync(kAbandon);
        // The loop variable is the index of the address being added. The new address becomes the
        // active one, so after step n = 1 the store holds address 1, index 1 and count 2, and
        // after n = 11 the count is 12.
        for (int n = 1; n < 12; ++n) {
            QCOMPARE(awaitTask(WalletService::addWallet()), kAbandonAddresses.at(n));
            QCOMPARE(bookkeeping(), u"%1|%2|%3"_s.arg(kAbandonAddresses.at(n)).arg(n).arg(n + 1));
        }
        QCOMPARE(awaitTask(WalletService::getAllAddresses()), kAbandonAddresses);

        // A thirteenth address fails and leaves everything as it was.
        const QString before = bookkeeping();
        // The parsed values and the raw bytes are both kept. The bytes also cover the seed, which
        // bookkeeping() leaves out.
        const QByteArray rawBefore = rawSettings();
        try {
            awaitTask(WalletService::addWallet());
            QFAIL("the thirteenth addWallet succeeded");
        } catch (const WalletError& error) {
            QCOMPARE(error.text(), kLimitText);
        }
        QCOMPARE(bookkeeping(), before);
        QCOMPARE(rawSettings(), rawBefore);
    }

    void addWalletWithoutMnemonicWritesNothing() {
        try {
            awaitTask(WalletService::addWallet());
            QFAIL("addWallet succeeded without a mnemonic");
        } catch (const WalletError& error) {
            QCOMPARE(error.text(), u"Нет сид-фразы"_s);
        }
        // The failed call must not leave a counter behind, which is why absent keys show up as -1
        // here and not as 0.
        QCOMPARE(bookkeeping(), u"-|-1|-1"_s);

        // After a delete the counters stay, but the mnemonic is gone all the same.
        WalletService::saveWalletSync(kAbandon);
        WalletService::deleteWalletSync();
        // Taken after the delete, so it already contains the leftover counters. A count of 1
        // without a phrase must not be enough to add an address.
        const QByteArray rawBefore = rawSettings();
        QVERIFY_THROWS_EXCEPTION(WalletError, WalletService::addWalletSync());
        QCOMPARE(rawSettings(), rawBefore);
    }

    void setActiveWallet() {
        // One save and four additions give count 5 with index 4 active, so switching to 2 is a
        // real change.
        WalletService::saveWalletSync(kAbandon);
        for (int n = 1; n < 5; ++n)
            WalletService::addWalletSync();

        awaitTask(WalletService::setActiveWallet(2));
        // Switching changes the address and the index together and leaves the count at 5.
        QCOMPARE(bookkeeping(), u"%1|2|5"_s.arg(kAbandonAddresses.at(2)));
        QCOMPARE(awaitTask(WalletService::getActiveIndex()), 2);

        // Not checked against wallet_count.
        awaitTask(WalletService::setActiveWallet(9));
        QCOMPARE(bookkeeping(), u"%1|9|5"_s.arg(kAbandonAddresses.at(9)));

        // Index 12 fails before anything is written.
        const QByteArray rawBefore = rawSettings();
        // The address has to be derived before the first write. The other way round, a bad index
        // would be stored and then fail.
        QVERIFY_THROWS_EXCEPTION(WalletError, awaitTask(WalletService::setActiveWallet(12)));
        QVERIFY_THROWS_EXCEPTION(WalletError, WalletService::setActiveWalletSync(-1));
        QCOMPARE(rawSettings(), rawBefore);
    }

    // Unlike addWallet, which throws without a phrase, this call returns quietly. The phrase is
    // looked up before the index is examined, so even 12 raises nothing.
    void setActiveWalletWithoutMnemonicDoesNothing() {
        awaitTask(WalletService::setActiveWallet(3));
        awaitTask(WalletService::setActiveWallet(12)); // not even the range check
        QCOMPARE(bookkeeping(), u"-|-1|-1"_s);
        // The file may be absent or may hold other settings; what matters is that no wallet key
        // was written.
        QVERIFY(!QFile::exists(m_settings->filePath()) || !rawSettings().contains("wallet"));
    }

    // Delete removes the phrase and the address but keeps count 3 and index 2. Readers must
    // therefore not take the counters as a sign of a wallet.
    void deleteWalletLeavesTheCounters() {
        WalletService::saveWalletSync(kAbandon);
        WalletService::addWalletSync();
        WalletService::addWalletSync();
        awaitTask(WalletService::deleteWallet());

        QCOMPARE(awaitTask(WalletService::hasWallet()), false);
        QCOMPARE(awaitTask(WalletService::getAddress()), none());
        QCOMPARE(awaitTask(WalletService::getAllAddresses()), QStringList());
        QVERIFY(!SettingsStore::contains(u"wallet_seed"_s));
        QCOMPARE(SettingsStore::readInt(u"wallet_count"_s), std::optional<qint64>(3));
        QCOMPARE(SettingsStore::readInt(u"wallet_active_index"_s), std::optional<qint64>(2));

        awaitTask(WalletService::saveWallet(kOzone));
        QCOMPARE(bookkeeping(), u"%1|0|1"_s.arg(WalletService::deriveAddress(kOzone, 0)));
        // With the leftover count of 3 still in force this would list three addresses, so a save
        // has to write the count and not just fill it in when absent.
        QCOMPARE(awaitTask(WalletService::getAllAddresses()).size(), 1);
    }

    // A store that cannot be written (full disk): every operation that changes the wallet fails
    // with SettingsError, and the earlier wallet is read exactly as before, in this process and
    // from the file.
    void failedWritesKeepTheEarlierWallet_data() {
        // The rows carry the operation itself, so one test body serves them all. The lambdas are
        // wrapped explicitly because the row value must have exactly the column's type.
        QTest::addColumn<std::function<void()>>("change");
        QTest::newRow("save another wallet")
            << std::function<void()>([] { WalletService::saveWalletSync(kOzone); });
        QTest::newRow("add an address") << std::function<void()>([] { WalletService::addWalletSync(); });
        // The setup leaves index 1 active, so switching to 0 alters both the address and the
        // index.
        QTest::newRow("switch the active address")
            << std::function<void()>([] { WalletService::setActiveWalletSync(0); });
        QTest::newRow("delete the wallet")
            << std::function<void()>([] { WalletService::deleteWalletSync(); });
    }

    void failedWritesKeepTheEarlierWallet() {
        if (!kStorageFaultsAvailable)
            QSKIP("no stand-in for a full disk or an unwritable folder on this system");
        QFETCH(std::function<void()>, change);
        WalletService::saveWalletSync(kAbandon);
        // Two addresses make a half-finished change visible: a save would alter the count, and a
        // switch the active index.
        WalletService::addWalletSync();
        const QString before = bookkeeping();
        const QByteArray file = rawSettings();
        {
            // Lives for this block only. The comparisons below run after it has been destroyed and
            // so look at the store as later callers would find it.
            ScopedFullDisk full;
            QVERIFY_THROWS_EXCEPTION(SettingsError, change());
        }
        QCOMPARE(rawSettings(), file);
        QCOMPARE(bookkeeping(), before);
        QCOMPARE(storedMnemonic(), kAbandon);
        // Listing needs both the phrase and the count, so this proves that the two still belong
        // together.
        QCOMPARE(WalletService::getAllAddressesSync(), kAbandonAddresses.mid(0, 2));
        QVERIFY(WalletService::hasWalletSync());
    }

    // The first wallet on an unwritable store: nothing at all is stored, not even part of it.
    void failedFirstSaveStoresNothing() {
        if (!kStorageFaultsAvailable)
            QSKIP("no stand-in for a full disk or an unwritable folder on this system");
        // Stays in place until the end of the test, so the reads below also run against the
        // unwritable store.
        ScopedUnwritableSettings unwritable;
        QVERIFY_THROWS_EXCEPTION(SettingsError, WalletService::saveWalletSync(kAbandon));
        QVERIFY(!WalletService::hasWalletSync());
        QVERIFY(!SettingsStore::contains(u"wallet_seed"_s));
        QCOMPARE(bookkeeping(), u"-|-1|-1"_s);
        // Repeats the save through the coroutine, to show that the failure also reaches a caller
        // who awaits it. The exception is caught by hand and just its presence is checked.
        std::exception_ptr error;
        try {
            awaitTask(WalletService::saveWallet(kAbandon));
        } catch (...) {
            error = std::current_exception();
        }
        QVERIFY(error);
    }

    void seedWithoutCountListsOneAddress() {
        // Writes the seed alone, without address or counters, to separate what each reader relies
        // on: the list needs the seed, hasWallet needs the address.
        SettingsStore::writeText(u"wallet_seed"_s, SealedStorage::seal(kAbandon));
        QCOMPARE(awaitTask(WalletService::getAllAddresses()), QStringList{kAbandonAddresses.at(0)});
        QCOMPARE(awaitTask(WalletService::hasWallet()), false); // wallet_address decides
        // addWallet takes a missing count as 1.
        QCOMPARE(WalletService::addWalletSync(), kAbandonAddresses.at(1));
        QCOMPARE(bookkeeping(), u"%1|1|2"_s.arg(kAbandonAddresses.at(1)));
    }

    void countAboveTheLimitFailsToList() {
        WalletService::saveWalletSync(kAbandon);
        // A count of 13 asks for index 12, which has no address. The list must fail as a whole
        // instead of coming back shortened to twelve entries.
        SettingsStore::writeInt(u"wallet_count"_s, 13);
        QVERIFY_THROWS_EXCEPTION(WalletError, awaitTask(WalletService::getAllAddresses()));
        // The low 32 bits of 2^40 are zero, so a plain cast to a 32-bit int would give 0. The
        // addition would then pass the limit check as if the wallet were empty.
        SettingsStore::writeInt(u"wallet_count"_s, qint64(1) << 40); // clamped, never wrapped
        QVERIFY_THROWS_EXCEPTION(WalletError, WalletService::addWalletSync());
        // A stored 0 is taken at its word and gives an empty list, unlike an absent count, which
        // stands for 1.
        SettingsStore::writeInt(u"wallet_count"_s, 0);
        QCOMPARE(WalletService::getAllAddressesSync(), QStringList());
    }

    void clearLegacySeedIsStillRead() {
        // Stored without sealing, so the text lacks the marker and has to be taken as the phrase
        // itself.
        SettingsStore::writeText(u"wallet_seed"_s, kAbandon);
        SettingsStore::writeText(u"wallet_address"_s, kAbandonAddresses.at(0));
        QVERIFY(awaitTask(WalletService::hasWallet()));
        QCOMPARE(awaitTask(WalletService::getAllAddresses()), QStringList{kAbandonAddresses.at(0)});
        QCOMPARE(awaitTask(WalletService::addWallet()), kAbandonAddresses.at(1));
        QCOMPARE(awaitTask(WalletService::getAllAddresses()), kAbandonAddresses.mid(0, 2));

        // The same addresses as the sealed form.
        SettingsStore::writeText(u"wallet_seed"_s, SealedStorage::seal(kAbandon));
        QCOMPARE(awaitTask(WalletService::getAllAddresses()), kAbandonAddresses.mid(0, 2));
    }

    void unreadableSealedSeedIsAnErrorNotAnEmptyWallet() {
        WalletService::saveWalletSync(kAbandon);
        QString seed = SettingsStore::readText(u"wallet_seed"_s).value();
        const qsizetype inBody = kSealMarker.size() + 20; // a ciphertext character
        // Swaps one letter for a different one whatever was there: A becomes B, anything else
        // becomes A. The length and the marker stay intact, so the value still looks sealed and
        // the failure has to come from unsealing.
        seed[inBody] = seed.at(inBody) == u'A' ? u'B' : u'A';
        SettingsStore::writeText(u"wallet_seed"_s, seed);
        // Taken after the damage, so the comparison at the end shows that the failed calls neither
        // repaired nor removed the damaged seed. The address and counters must stay as well.
        const QByteArray rawBefore = rawSettings();

        QVERIFY_THROWS_EXCEPTION(SealError, awaitTask(WalletService::getAllAddresses()));
        QVERIFY_THROWS_EXCEPTION(SealError, awaitTask(WalletService::addWallet()));
        // Index 1 is in range, so the error can come only from the seed. A damaged seed must not
        // be treated like an absent one, where this call does nothing.
        QVERIFY_THROWS_EXCEPTION(SealError, awaitTask(WalletService::setActiveWallet(1)));
        QCOMPARE(rawSettings(), rawBefore);
    }

    void settingsFileNeverHoldsAMnemonicWordInClear() {
        // None of these words occurs in a key name ("wallet" and "address" are BIP39 words).
        awaitTask(WalletService::saveWallet(kOzone));
        awaitTask(WalletService::addWallet());
        awaitTask(WalletService::setActiveWallet(0));
        const QByteArray raw = rawSettings();
        // rawSettings() returns empty bytes when the file cannot be opened, and the searches below
        // would then pass without having looked at anything.
        QVERIFY(!raw.isEmpty());
        const QStringList words = kOzone.split(u' ');
        for (const QString& word : words) {
            QVERIFY2(!raw.contains(word.toUtf8()), qPrintable(u"the settings file holds \"%1\""_s.arg(word)));
            // The words are lower case already, so lowering just the file's bytes finds them in
            // any mix of capitals.
            QVERIFY2(!raw.toLower().contains(word.toUtf8()),
                     qPrintable(u"holds \"%1\" in some case"_s.arg(word)));
        }
    }

    // --- validateMnemonic ----------------------------------------------------------------------

    void validateMnemonic_data() {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << kOzone << true;
        QTest::newRow("capitals and spaces around") << u"  "_s + kOzone.toUpper() + u"\n "_s << true;
        QTest::newRow("mixed case") << u"Abandon ABANDON abandon abandon abandon abandon abandon abandon "
                                       u"abandon abandon abandon About"_s
                                    << true;
        // section() includes both ends, so 0 to 10 gives the first eleven words.
        QTest::newRow("eleven words") << kOzone.section(u' ', 0, 10) << false;
        QTest::newRow("word outside the list") << QString(kOzone).replace(u"grab"_s, u"grub"_s) << false;
        // Twelve listed words, so neither length nor vocabulary is at fault. Eleven times
        // "abandon" needs "about" as a last word that fits the checksum, as in kAbandon.
        QTest::newRow("wrong checksum") << u"abandon "_s.repeated(11) + u"abandon"_s << false;
        // The longer BIP39 form, with 256 bits of entropy and an 8-bit checksum that ends up in
        // the last word.
        QTest::newRow("24 words") << u"abandon "_s.repeated(23) + u"art"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces only") << u"   "_s << false;
        // Padding at the ends is trimmed, but doubled spaces between words are not collapsed.
        QTest::newRow("doubled inner space") << QString(kOzone).replace(u"grab "_s, u"grab  "_s) << false;
    }

    void validateMnemonic() {
        QFETCH(QString, phrase);
        QFETCH(bool, valid);
        QCOMPARE(WalletService::validateMnemonic(phrase), valid);
    }

    // --- Amount and address rules ----------------------------------------------------------

    void validateAmount_data() {
        // The texts are named after the rules, which apply in this order: empty, not a number, not
        // above zero, more than the balance less 1 for gas. The first rule that fails supplies the
        // message.
        const QString empty = u"Введите сумму"_s;
        const QString invalid = u"Некорректная сумма"_s;
        const QString notPositive = u"Сумма должна быть больше 0"_s;
        const QString tooMuch = u"Недостаточно VRNT (учтите газ 1 VRNT)"_s;
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("balance");
        QTest::addColumn<std::optional<QString>>("message");
        QTest::newRow("empty") << QString() << 10.0 << std::optional(empty);
        // The empty check looks at the text as typed, while parsing ignores the padding. Blanks
        // therefore count as a bad number and not as no input.
        QTest::newRow("spaces go on to rule 2") << u"   "_s << 10.0 << std::optional(invalid);
        QTest::newRow("0,5 of 2") << u"0,5"_s << 2.0 << none();
        // 0.5 plus 1 for gas is 1.5, more than 1.4. With a balance of 2 the same amount passes.
        QTest::newRow("0,5 of 1.4") << u"0,5"_s << 1.4 << std::optional(tooMuch);
        QTest::newRow("0") << u"0"_s << 10.0 << std::optional(notPositive);
        QTest::newRow("-3") << u"-3"_s << 10.0 << std::optional(notPositive);
        // Negative zero compares equal to zero, so it fails the test for being positive.
        QTest::newRow("-0") << u"-0"_s << 10.0 << std::optional(notPositive);
        QTest::newRow("abc") << u"abc"_s << 10.0 << std::optional(invalid);
        // A comma counts as a decimal point, which leaves this text with two of them. Thousands
        // separators are therefore refused instead of guessed at.
        QTest::newRow("1,000.5") << u"1,000.5"_s << 1e9 << std::optional(invalid);
        // The limit itself is allowed: 10 - 1 = 9 passes, and 9.01 in the next row does not.
        QTest::newRow("9 of 10") << u"9"_s << 10.0 << none();
        QTest::newRow("9.01 of 10") << u"9.01"_s << 10.0 << std::optional(tooMuch);
        QTest::newRow("9,01 of 10") << u"9,01"_s << 10.0 << std::optional(tooMuch);
        // 9.5 and 10.5 are exact in binary, so this row tests the boundary without any rounding
        // error.
        QTest::newRow("balance - 1 of 10.5") << u"9.5"_s << 10.5 << none();
        QTest::newRow("zero balance") << u"1"_s << 0.0 << std::optional(tooMuch);
        QTest::newRow("padded") << u" 5 "_s << 10.0 << none();
        QTest::newRow("+5") << u"+5"_s << 10.0 << none();
        // 1e1 is 10, exactly the balance of 11 less 1.
        QTest::newRow("exponent") << u"1e1"_s << 11.0 << none();
        QTest::newRow("infinity refused by the parser") << u"inf"_s << 10.0 << std::optional(invalid);
        QTest::newRow("Infinity") << u"Infinity"_s << 1e308 << std::optional(invalid);
        QTest::newRow("NaN") << u"NaN"_s << 10.0 << std::optional(invalid);
        // Too large for a double. It must be reported as a bad number, not compared with the
        // balance as infinity.
        QTest::newRow("overflow") << u"1e999"_s << 1e308 << std::optional(invalid);
        QTest::newRow("1 000") << u"1 000"_s << 1e9 << std::optional(invalid);
        QTest::newRow("two commas") << u"1,5,0"_s << 10.0 << std::optional(invalid);
        QTest::newRow("comma only") << u","_s << 10.0 << std::optional(invalid);
        QTest::newRow("tiny positive") << u"0.000001"_s << 10.0 << none();
    }

    void validateAmount() {
        QFETCH(QString, text);
        QFETCH(double, balance);
        QFETCH(std::optional<QString>, message);
        QCOMPARE(WalletService::validateAmount(text, balance), message);
    }

    void validateAddress_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("message");
        // The rules run in the order empty, first letter, length. A single space therefore gets
        // the message about "T" although it is too short as well.
        const auto wrongStart = std::optional(u"Адрес должен начинаться с T"_s);
        const auto tooShort = std::optional(u"Адрес слишком короткий"_s);
        QTest::newRow("empty") << QString() << std::optional(u"Введите адрес"_s);
        QTest::newRow("lower-case t") << u"t5eb00bbddcf069084889a8ab915556816"_s << wrongStart;
        QTest::newRow("leading space (not trimmed)")
            << u" T5eb00bbddcf069084889a8ab915556816"_s << wrongStart;
        QTest::newRow("space only") << u" "_s << wrongStart;
        QTest::newRow("T alone") << u"T"_s << tooShort;
        // The minimum is 20 characters including the "T": 19 fail here and 20 pass in the next
        // row.
        QTest::newRow("T + 18 (19)") << u"T"_s + u"a"_s.repeated(18) << tooShort;
        QTest::newRow("T + 19 (20)") << u"T"_s + u"a"_s.repeated(19) << none();
        QTest::newRow("VRNT address") << kAbandonAddresses.at(0) << none();
        // After the "T" only the length counts. These 24 characters pass although they are not hex
        // digits, so a passed check does not mean that the address exists.
        QTest::newRow("anything long with T") << u"T not an address at all!"_s << none();
    }

    void validateAddress() {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, message);
        QCOMPARE(WalletService::validateAddress(text), message);
    }

    void formatBalance_data() {
        // The amount is rounded to two decimals first. If the cents are then zero they are left
        // out, otherwise two digits are shown, and the integer part is split into groups of three.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // The documented examples.
        QTest::newRow("0") << 0.0 << u"0"_s;
        QTest::newRow("12.5") << 12.5 << u"12.50"_s;
        QTest::newRow("1234.567") << 1234.567 << u"1 234.57"_s;
        // Rounds to 1000000.00, so the cents disappear. Whether an amount is whole is decided
        // after rounding, not before.
        QTest::newRow("1000000.004") << 1000000.004 << u"1 000 000"_s;
        QTest::newRow("-12.5") << -12.5 << u"-12.50"_s;
        QTest::newRow("1.999") << 1.999 << u"2"_s;
        QTest::newRow("0.004") << 0.004 << u"0"_s;
        QTest::newRow("7.25") << 7.25 << u"7.25"_s;
        QTest::newRow("0.5") << 0.5 << u"0.50"_s;
        QTest::newRow("123456") << 123456.0 << u"123 456"_s;
        QTest::newRow("999") << 999.0 << u"999"_s;
        QTest::newRow("1234567") << 1234567.0 << u"1 234 567"_s;
        // Rounding in binary, halves away from zero.
        QTest::newRow("0.05") << 0.05 << u"0.05"_s;
        // 0.125 is exact in binary and so a true half, which goes up to 0.13. The double nearest
        // to 2.675 lies slightly below it, so the next row goes down to 2.67.
        QTest::newRow("0.125") << 0.125 << u"0.13"_s;
        QTest::newRow("2.675 (binary below .675)") << 2.675 << u"2.67"_s;
        QTest::newRow("1.005 (binary below .005)") << 1.005 << u"1"_s;
        // Rounding up gives 1000.00, so the carry runs through the cents into the integer part and
        // creates a new group. Grouping must come after rounding.
        QTest::newRow("999.995 carries") << 999.995 << u"1 000"_s;
        QTest::newRow("999999.999 carries") << 999999.999 << u"1 000 000"_s;
        QTest::newRow("1000") << 1000.0 << u"1 000"_s;
        QTest::newRow("-1234.5") << -1234.5 << u"-1 234.50"_s;
        // Step 5 taken literally: a negative amount keeps its sign even when it shows as 0.
        QTest::newRow("-0.004") << -0.004 << u"-0"_s;
        // The sign follows from the comparison with zero, not from the sign bit: -0.004 is below
        // zero and keeps its minus, while -0.0 is not.
        QTest::newRow("-0.0") << -0.0 << u"0"_s;
        // Beyond 2^63: the double's exact integer value, grouped.
        QTest::newRow("2^63") << 9223372036854775808.0 << u"9 223 372 036 854 775 808"_s;
        QTest::newRow("1e20") << 1e20 << u"100 000 000 000 000 000 000"_s;
        // These values have no digits to round or group and must be handled before the arithmetic.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << u"—"_s;
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << u"∞"_s;
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << u"-∞"_s;
    }

    void formatBalance() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(WalletService::formatBalance(amount), text);
    }

    void shortAddress_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("11 characters") << u"abcdefghijk"_s << u"abcdefghijk"_s;
        // The first length that is shortened: six characters, three dots, six characters. At
        // exactly 12 nothing is hidden and the result is longer than the input.
        QTest::newRow("12 characters") << u"abcdefghijkl"_s << u"abcdef...ghijkl"_s;
        QTest::newRow("VRNT address") << kAbandonAddresses.at(0) << u"T5eb00...556816"_s;
    }

    void shortAddress() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(WalletService::shortAddress(text), shown);
        // Only for full addresses: 6 + 3 + 6 = 15 characters. The shorter rows have other lengths
        // and are covered by the comparison above.
        if (text.size() == 34)
            QCOMPARE(shown.size(), 15);
    }
};

// Creates a QCoreApplication without any GUI, which awaitTask needs to process events. The moc
// output is included after it because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestWalletService)
#include "tst_wallet_service.moc"
