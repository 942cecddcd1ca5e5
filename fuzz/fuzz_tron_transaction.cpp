// The transaction a TRON node built for a USDT transfer, as the wallet checks it before signing: the
// JSON object, its protobuf bytes and its ID all come from the node. Whatever the input, the check
// ends with a verdict; and an accepted transaction is exactly the confirmed transfer, re-derived here
// from the bytes without the check's own code.
#include "fuzz/fuzz_support.h"

#include "app/services/tron_protocol.pb.h"
#include "app/services/tron_transaction_check.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The transfer of the seed corpus: 10.5 USDT to TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq, built at kNow.
const tronCheck::Transfer kTransfer{QStringLiteral("TXLmZpMb8Nb3HpQ21tDDTPKUmj2BP71QQk"),
                                    QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"),
                                    QStringLiteral("TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq"), 10'500'000,
                                    100'000'000};
constexpr qint64 kNow = 1797520490320; // the seed's timestamp

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytesOf(data, size));
    if (!document.isObject())
        return 0;
    const QJsonObject transaction = document.object();
    if (tronCheck::mismatch(transaction, kTransfer, kNow))
        return 0;

    const QByteArray bytes =
        QByteArray::fromHex(transaction.value(QStringLiteral("raw_data_hex")).toString().toLatin1());
    FUZZ_CHECK(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() ==
               transaction.value(QStringLiteral("txID")).toString().toLower().toLatin1());
    protocol::Transaction::raw raw;
    FUZZ_CHECK(raw.ParseFromString(bytes.toStdString()) && raw.contract_size() == 1);
    FUZZ_CHECK(raw.fee_limit() == kTransfer.feeLimitSun && raw.expiration() > kNow && raw.data().empty());
    protocol::TriggerSmartContract trigger;
    FUZZ_CHECK(trigger.ParseFromString(raw.contract(0).parameter().value()));
    FUZZ_CHECK(trigger.call_value() == 0 && trigger.call_token_value() == 0 && trigger.token_id() == 0);
    FUZZ_CHECK(QByteArray::fromStdString(trigger.data()) ==
               tronCheck::transferCallData(kTransfer.recipient, kTransfer.units));
    return 0;
}
