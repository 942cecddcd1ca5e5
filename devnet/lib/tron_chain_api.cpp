// The full node's HTTP calls over the chain's state: what each takes and answers, refusals included,
// in java-tron's shapes and words.
#include "devnet/lib/tron_chain.h"

#include "app/crypto/base58.h"
#include "app/crypto/hex.h"
#include "app/crypto/secp256k1_signer.h"
#include "devnet/lib/tron_transaction.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <algorithm>

namespace devnet {

namespace tx = tron_transaction;

namespace {

// A selector is the first four bytes of the Keccak-256 hash of a function's signature, here
// balanceOf(address) and transfer(address,uint256). Both stay in lowercase, because they are
// compared as text with what toHex() gives.
const QString kBalanceOfSelector = QStringLiteral("70a08231");
const QString kTransferSelector = QStringLiteral("a9059cbb");
// The Transfer(address,address,uint256) event's topic.
const QString kTransferTopic =
    QStringLiteral("ddf252ad1be2c89b69c2b068fc378daa952ba7f163c4a11628f55a4df523b3ef");

// Only a JSON true counts: a missing member or the string "true" reads as false, so a caller that
// takes "visible" from a query has to turn it into a boolean first.
bool visibleIn(const QJsonObject& request) {
    return request.value(QStringLiteral("visible")).toBool();
}

// java-tron prints a message as text to a client that asked with "visible": true, as hex otherwise.
QString message(const QString& text, bool visible) {
    return visible ? text : TronChain::hexMessage(text);
}

// The answer to input that cannot be read at all, which carries no code and no transaction ID.
QJsonObject errorAnswer(const QString& error) {
    return QJsonObject{{QStringLiteral("Error"), error}};
}

// The inner object has a code but no "result": true, which is how a client tells a refused call
// from one that ran.
QJsonObject callRefusal(const QString& code, const QString& text, bool visible) {
    return QJsonObject{
        {QStringLiteral("result"),
         QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message(text, visible)}}}};
}

QJsonObject validateRefusal(const QString& text, bool visible) {
    return callRefusal(QStringLiteral("CONTRACT_VALIDATE_ERROR"), text, visible);
}

// Unlike a call's refusal, this one is flat: the code stands at the top level, and the missing
// "result" member marks the failure.
QJsonObject broadcastRefusal(const QString& code, const QString& txId, const QString& text, bool visible) {
    return QJsonObject{{QStringLiteral("code"), code},
                       {QStringLiteral("txid"), txId},
                       {QStringLiteral("message"), message(text, visible)}};
}

// One 32-byte ABI word as 64 hex digits, padded with zeros on the left: 1000000 is f4240, so 59
// zeros come before it.
QString word(quint64 value) {
    return QString::number(value, 16).rightJustified(64, QLatin1Char('0'));
}

// Takes the 21-byte payload, drops its leading 0x41 and pads the remaining 20 bytes to a word: 24
// zeros and 40 digits.
QString addressWord(const QByteArray& address) {
    return QString(24, QLatin1Char('0')) + QString::fromLatin1(address.mid(1).toHex());
}

// Keccak-256 as Ethereum and TRON use it. Qt's Sha3_256 pads its input differently and would give
// other selectors and other addresses.
QByteArray keccak256(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Keccak_256);
}

// TRON hashes the 64 bytes of the key's two coordinates, without the 0x04 prefix of the
// uncompressed form. The key is hashed exactly as passed, so it has to arrive in that form. The
// last 20 bytes of the hash behind 0x41 make the payload.
QString addressOfKey(const QByteArray& publicKey) {
    return crypto::base58CheckEncode(QByteArray(1, '\x41') + keccak256(publicKey).right(20));
}

// The call data of a trigger request: "data" as given, or the selector of "function_selector"
// followed by "parameter". Nothing when either is not hex.
std::optional<QByteArray> callDataOf(const QJsonObject& request) {
    // Empty text is valid and gives no bytes, so a function without parameters can be called. An
    // odd number of digits, such as "a9059cb", is refused because it does not make whole bytes.
    const auto hex = [](const QString& text) -> std::optional<QByteArray> {
        if (text.isEmpty())
            return QByteArray();
        if (text.size() % 2 != 0 || !crypto::isHexDigits(text))
            return std::nullopt;
        return crypto::hexToBytes(text);
    };
    // The member's presence decides, not its content: an empty "data" means empty call data and
    // does not fall back to "function_selector".
    if (request.contains(QStringLiteral("data")))
        return hex(request.value(QStringLiteral("data")).toString());
    const QString selector = request.value(QStringLiteral("function_selector")).toString();
    const std::optional<QByteArray> parameter = hex(request.value(QStringLiteral("parameter")).toString());
    if (!parameter)
        return std::nullopt;
    // The signature is hashed as written, so a space or a parameter name in it would give another
    // selector. A balanceOf call comes to 4 + 32 = 36 bytes, a transfer to 4 + 64 = 68.
    return keccak256(selector.toUtf8()).left(4) + *parameter;
}

} // namespace

// Not const although it reads like a query: asking about an address can bring it the faucet's
// amounts.
QJsonObject TronChain::getAccount(const QJsonObject& request) {
    const bool visible = visibleIn(request);
    const std::optional<QByteArray> payload =
        tx::addressBytes(request.value(QStringLiteral("address")).toString(), visible);
    if (!payload)
        return errorAnswer(
            QStringLiteral("class java.lang.IllegalArgumentException : Invalid address provided"));
    // The chain's tables are keyed by the Base58 text, so the key is made in that form even when
    // the client wrote the address in hex. The answer further down goes back to the client's own
    // form.
    const QString address = tx::addressText(*payload, true);
    // Done before the lookups, so that what the faucet gives already shows in this answer.
    noticeAddress(address);
    // Like the real API: an account never seen answers {}, and a zero balance is left out.
    if (!m_known.contains(address))
        return {};
    QJsonObject account{{QStringLiteral("address"), tx::addressText(*payload, visible)}};
    if (const qint64 sun = m_trx.value(address); sun != 0)
        account.insert(QStringLiteral("balance"), sun);
    return account;
}

// Answers a call without making a transaction. balanceOf is read straight from the balances, a
// transfer is only planned, and other calls are refused. The pool, the blocks and the fee limit
// play no part.
QJsonObject TronChain::triggerConstantContract(const QJsonObject& request) {
    const bool visible = visibleIn(request);
    const std::optional<QByteArray> owner =
        tx::addressBytes(request.value(QStringLiteral("owner_address")).toString(), visible);
    if (!owner)
        return validateRefusal(QStringLiteral("Invalid ownerAddress"), visible);
    // An address that cannot be read gives an empty optional, which differs from the contract's
    // payload, so it gets the same refusal as a wrong contract.
    if (tx::addressBytes(request.value(QStringLiteral("contract_address")).toString(), visible) !=
        addressPayload(usdtContract))
        return validateRefusal(QStringLiteral("No contract or not a smart contract"), visible);
    const std::optional<QByteArray> data = callDataOf(request);
    if (!data)
        return validateRefusal(QStringLiteral("Invalid parameter"), visible);
    const QString ownerAddress = tx::addressText(*owner, true);
    noticeAddress(ownerAddress);
    // Call data shorter than four bytes gives a shorter text, matches neither selector and ends in
    // the refusal below.
    const QString selector = QString::fromLatin1(data->left(4).toHex());

    QJsonObject answer{{QStringLiteral("result"), QJsonObject{{QStringLiteral("result"), true}}}};
    // The selector takes bytes 0 to 3 and the address word bytes 4 to 35. Its first 12 bytes have
    // to be zero padding, which leaves the address in bytes 16 to 35. A balanceOf call of another
    // shape drops through to the refusal.
    if (selector == kBalanceOfSelector && data->size() == 36 && data->mid(4, 12) == QByteArray(12, '\0')) {
        // An ABI address word lacks TRON's 0x41, so it is put back before encoding. Without it the
        // text would not match the key in m_usdt.
        const QString holder = crypto::base58CheckEncode(QByteArray(1, '\x41') + data->mid(16, 20));
        // The holder may be someone other than the caller, and gets its own first notice before
        // the balance is read.
        noticeAddress(holder);
        answer.insert(QStringLiteral("energy_used"), 935);
        answer.insert(QStringLiteral("constant_result"), QJsonArray{word(quint64(m_usdt.value(holder)))});
        return answer;
    }
    // Two ways lead to an empty call: another selector, or transfer data that usdtCallOf() does
    // not accept.
    std::optional<UsdtCall> call =
        selector == kTransferSelector ? usdtCallOf(*data, ownerAddress) : std::nullopt;
    if (!call)
        return validateRefusal(
            QStringLiteral("This simulator's USDT contract answers only balanceOf(address) "
                           "and transfer(address,uint256)"),
            visible);
    // The call data does not carry the TRX sent along, so it is added here for plan() to see. A
    // missing or non-integer member counts as 0.
    call->callValue = request.value(QStringLiteral("call_value")).toInteger();
    // Estimated as a block would execute it, with nothing changed and no limit applied.
    const Plan planned = plan(*call);
    answer.insert(QStringLiteral("energy_used"), planned.energy);
    // Stays an empty object when the call succeeds, so "ret" is then [{}]; only a revert puts
    // "FAILED" in it.
    QJsonObject ret;
    if (planned.reverts) {
        // Replaces the "result" set at the start. It still says true, since the call was carried
        // out, so a client has to look at the message or at "ret" to notice the revert.
        answer.insert(QStringLiteral("result"),
                      QJsonObject{{QStringLiteral("result"), true},
                                  {QStringLiteral("message"),
                                   message(QStringLiteral("REVERT opcode executed"), visible)}});
        answer.insert(QStringLiteral("constant_result"), QJsonArray{QString()});
        ret.insert(QStringLiteral("ret"), QStringLiteral("FAILED"));
    } else {
        answer.insert(QStringLiteral("constant_result"), QJsonArray{word(1)});
    }
    answer.insert(QStringLiteral("transaction"), QJsonObject{{QStringLiteral("ret"), QJsonArray{ret}},
                                                             {QStringLiteral("visible"), visible}});
    return answer;
}

// Builds an unsigned transaction from the request, the head block and the chain's clock. Balances,
// the fee limit and the meaning of the call data are not looked at here; broadcastTransaction()
// checks them when the signed transaction comes back.
QJsonObject TronChain::triggerSmartContract(const QJsonObject& request) {
    const bool visible = visibleIn(request);
    const std::optional<QByteArray> owner =
        tx::addressBytes(request.value(QStringLiteral("owner_address")).toString(), visible);
    if (!owner)
        return validateRefusal(QStringLiteral("Invalid ownerAddress"), visible);
    const std::optional<QByteArray> contract =
        tx::addressBytes(request.value(QStringLiteral("contract_address")).toString(), visible);
    if (!contract || contract != addressPayload(usdtContract))
        return validateRefusal(QStringLiteral("No contract or not a smart contract"), visible);
    const std::optional<QByteArray> data = callDataOf(request);
    if (!data)
        return validateRefusal(QStringLiteral("Invalid parameter"), visible);

    protocol::TriggerSmartContract trigger;
    trigger.set_owner_address(owner->toStdString());
    trigger.set_contract_address(contract->toStdString());
    trigger.set_call_value(request.value(QStringLiteral("call_value")).toInteger());
    trigger.set_data(data->toStdString());
    protocol::Transaction::raw raw;
    // The reference block is the head: its number's two low bytes and bytes 8 to 16 of its ID.
    raw.set_ref_block_bytes(m_head.id.mid(6, 2).toStdString());
    // The number alone is ambiguous, as its two low bytes repeat every 65536 blocks: block 70000
    // is 0x11170 and gives 11 70, the same as block 4464. The piece of the hash tells them apart.
    raw.set_ref_block_hash(m_head.id.mid(8, 8).toStdString());
    // The clock is read once for both fields, so the expiration lies exactly one lifetime after
    // the timestamp.
    const qint64 builtAt = now();
    raw.set_expiration(builtAt + tron::transactionLifetimeMs);
    // Exactly one contract goes in, as broadcastTransaction() refuses any other count.
    protocol::Transaction::Contract* packed = raw.add_contract();
    packed->set_type(protocol::Transaction::Contract::TriggerSmartContract);
    packed->mutable_parameter()->set_type_url(tx::triggerTypeUrl);
    packed->mutable_parameter()->set_value(trigger.SerializeAsString());
    raw.set_timestamp(builtAt);
    // A missing "fee_limit" becomes 0 and is passed on unchecked.
    raw.set_fee_limit(request.value(QStringLiteral("fee_limit")).toInteger());
    // Nothing is kept: the transaction exists for the node only once it is broadcast.
    const QString txId = tx::transactionId(tx::encode(raw));
    // The empty signature list keeps "signature" out of the JSON; the client signs the ID and adds
    // it.
    return QJsonObject{{QStringLiteral("result"), QJsonObject{{QStringLiteral("result"), true}}},
                       {QStringLiteral("transaction"), transactionJson(txId, raw, {}, visible)}};
}

// Runs the checks in order and answers with the first that fails. Nothing in the pool or the
// balances changes before the append at the end, so a refused transaction leaves no trace and can
// be corrected and sent again.
QJsonObject TronChain::broadcastTransaction(const QJsonObject& request) {
    const bool visible = visibleIn(request);
    if (!request.value(QStringLiteral("raw_data")).isObject())
        return errorAnswer(QStringLiteral("class java.lang.NullPointerException : null"));
    QString parseError;
    const std::optional<protocol::Transaction::raw> raw =
        tx::rawFromJson(request.value(QStringLiteral("raw_data")).toObject(), visible, &parseError);
    if (!raw)
        return errorAnswer(parseError);
    // The ID is worked out from the raw data itself; a "txID" or "raw_data_hex" in the request is
    // not consulted. Changing any encoded field therefore changes the ID, and the old signature no
    // longer fits.
    const QString txId = tx::transactionId(tx::encode(*raw));
    const auto refuse = [&](const char* code, const QString& text) {
        return broadcastRefusal(QLatin1String(code), txId, text, visible);
    };
    const auto invalid = [&](const QString& text) {
        return refuse("CONTRACT_VALIDATE_ERROR", QStringLiteral("Contract validate error : ") + text);
    };

    // A transaction may wait in the pool or already be in a block, so both are searched. This
    // comes before the expiration check: one sent again after its block is reported as a duplicate
    // even when it has expired since.
    const bool pooled =
        std::any_of(m_pool.cbegin(), m_pool.cend(), [&](const Pooled& entry) { return entry.txId == txId; });
    if (pooled || m_executed.contains(txId))
        return refuse("DUP_TRANSACTION_ERROR", QStringLiteral("dup transaction"));
    if (!taposMatches(*raw))
        return refuse("TAPOS_ERROR", QStringLiteral("Tapos check error"));
    // Despite its name this is the chain's clock, not the head block's timestamp. An expiration
    // equal to it is already too late, while one exactly maxExpirationAheadMs ahead is still
    // accepted.
    const qint64 head = now();
    if (raw->expiration() <= head || raw->expiration() > head + tron::maxExpirationAheadMs)
        return refuse("TRANSACTION_EXPIRATION_ERROR", QStringLiteral("transaction expired"));
    if (raw->contract_size() != 1)
        return invalid(QStringLiteral("act size should be exactly 1, this is extend feature"));
    const std::optional<protocol::TriggerSmartContract> trigger = tx::triggerOf(raw->contract(0));
    if (!trigger)
        return invalid(QStringLiteral("This node carries out TriggerSmartContract only"));
    const QByteArray ownerBytes = QByteArray::fromStdString(trigger->owner_address());
    const QString owner = tx::addressText(ownerBytes, true);

    QStringList signatures;
    // An entry that is not a string becomes empty text and is refused below with a size of 0.
    for (const QJsonValue signature : request.value(QStringLiteral("signature")).toArray())
        signatures.append(signature.toString());
    if (signatures.isEmpty())
        return refuse("SIGERROR", QStringLiteral("validate signature error miss sig or contract"));
    // Every signature has to be the owner's, so a single one by another key refuses the whole
    // transaction. 130 hex digits are 65 bytes: r, s and the recovery byte. With 128 digits the
    // message reports a size of 64.
    for (const QString& signature : signatures) {
        if (signature.size() != 130 || !crypto::isHexDigits(signature))
            return refuse(
                "SIGERROR",
                QStringLiteral("validate signature error Signature size is %1").arg(signature.size() / 2));
        // The ID's bytes are the signed digest and are not hashed again. No public key comes with
        // the request: it is recovered from the signature, and its address is compared with the
        // owner's.
        const std::optional<QByteArray> key =
            crypto::secp256k1::recoverPublicKey(crypto::hexToBytes(txId), crypto::hexToBytes(signature));
        if (!key || addressOfKey(*key) != owner)
            return refuse("SIGERROR",
                          QStringLiteral("validate signature error %1 is not contained of permission")
                              .arg(QString::fromLatin1(ownerBytes.toHex())));
    }

    // Holding USDT is not enough to send: an address that never had TRX has no account and stops
    // here.
    if (!m_known.contains(owner))
        return invalid(QStringLiteral("Validate TriggerSmartContract error, no OwnerAccount."));
    if (QByteArray::fromStdString(trigger->contract_address()) != addressPayload(usdtContract))
        return invalid(QStringLiteral("No contract or not a smart contract"));
    if (raw->fee_limit() < 0 || raw->fee_limit() > tron::maxFeeLimitSun)
        return invalid(QStringLiteral("feeLimit must be >= 0 and <= %1").arg(tron::maxFeeLimitSun));
    // Compared with the balance as it stands now, which transactions still in the pool have not
    // touched yet.
    if (trigger->call_value() < 0 || trigger->call_value() > m_trx.value(owner))
        return invalid(QStringLiteral("validateForSmartContract failure, not enough balance"));
    std::optional<UsdtCall> call = usdtCallOf(QByteArray::fromStdString(trigger->data()), owner);
    if (!call)
        return invalid(QStringLiteral("This simulator's USDT contract carries out only "
                                      "transfer(address,uint256) with an amount below 2^63"));
    call->callValue = trigger->call_value();

    // The decoded call is kept beside the raw data; getTransactionInfoById() later builds the
    // Transfer log from it.
    m_pool.append(Pooled{txId, *raw, signatures, *call});
    return QJsonObject{{QStringLiteral("result"), true}, {QStringLiteral("txid"), txId}};
}

// "raw_data_hex" comes from the same encoding that gives the ID, so a client can hash it and
// compare before signing. An unsigned transaction has no "signature" member at all.
QJsonObject TronChain::transactionJson(const QString& txId, const protocol::Transaction::raw& raw,
                                       const QStringList& signatures, bool visible) const {
    QJsonObject json{{QStringLiteral("visible"), visible},
                     {QStringLiteral("txID"), txId},
                     {QStringLiteral("raw_data"), tx::rawToJson(raw, visible)},
                     {QStringLiteral("raw_data_hex"), QString::fromLatin1(tx::encode(raw).toHex())}};
    if (!signatures.isEmpty())
        json.insert(QStringLiteral("signature"), QJsonArray::fromStringList(signatures));
    return json;
}

// Blocks are searched before the pool. Only an executed transaction has "ret", so its absence
// tells a client that the transaction is still waiting. An unknown ID gives {}.
QJsonObject TronChain::getTransactionById(const QJsonObject& request) const {
    const bool visible = visibleIn(request);
    const QString txId = request.value(QStringLiteral("value")).toString().toLower();
    if (const auto executed = m_executed.constFind(txId); executed != m_executed.cend()) {
        QJsonObject json =
            transactionJson(txId, executed->transaction.raw, executed->transaction.signatures, visible);
        json.insert(QStringLiteral("ret"),
                    QJsonArray{QJsonObject{{QStringLiteral("contractRet"), executed->result}}});
        return json;
    }
    for (const Pooled& pooled : m_pool) {
        if (pooled.txId == txId)
            return transactionJson(txId, pooled.raw, pooled.signatures, visible);
    }
    return {};
}

// Only executed transactions have a receipt: {} can mean still in the pool, dropped as expired or
// never seen, and getTransactionById() tells the first from the others.
QJsonObject TronChain::getTransactionInfoById(const QJsonObject& request) const {
    const bool visible = visibleIn(request);
    const auto executed = m_executed.constFind(request.value(QStringLiteral("value")).toString().toLower());
    if (executed == m_executed.cend())
        return {};
    // Dereferenced without a test, so usdtContract has to remain an address with a valid checksum.
    const QByteArray contract = *addressPayload(usdtContract);
    QJsonObject receipt{{QStringLiteral("energy_usage_total"), executed->energy},
                        {QStringLiteral("net_usage"), executed->netUsage},
                        {QStringLiteral("result"), executed->result}};
    // A zero fee is left out, both here and as "fee" below, so a reader has to take a missing
    // member as 0.
    if (executed->feeSun != 0)
        receipt.insert(QStringLiteral("energy_fee"), executed->feeSun);
    QJsonObject info{{QStringLiteral("id"), executed->transaction.txId},
                     {QStringLiteral("blockNumber"), executed->blockNumber},
                     {QStringLiteral("blockTimeStamp"), executed->blockTimestamp},
                     {QStringLiteral("contract_address"), tx::addressText(contract, visible)},
                     {QStringLiteral("receipt"), receipt}};
    if (executed->feeSun != 0)
        info.insert(QStringLiteral("fee"), executed->feeSun);
    if (executed->result == QLatin1String("SUCCESS")) {
        // Both addresses of the call are decoded again for the topics without a test, so a pooled
        // call has to hold valid Base58 addresses.
        const UsdtCall& call = executed->transaction.call;
        info.insert(QStringLiteral("contractResult"), QJsonArray{word(1)});
        // The Transfer event; a log's address is the contract's 20 bytes without the 0x41.
        info.insert(
            QStringLiteral("log"),
            QJsonArray{QJsonObject{{QStringLiteral("address"), QString::fromLatin1(contract.mid(1).toHex())},
                                   {QStringLiteral("topics"),
                                    QJsonArray{kTransferTopic, addressWord(*addressPayload(call.owner)),
                                               addressWord(*addressPayload(call.to))}},
                                   {QStringLiteral("data"), word(quint64(call.units))}}});
    } else {
        info.insert(QStringLiteral("contractResult"), QJsonArray{QString()});
        // A top-level "result" appears only on failure and is the same for each kind; the
        // receipt's own "result" says whether it was a revert or a lack of energy.
        info.insert(QStringLiteral("result"), QStringLiteral("FAILED"));
        // Always hex, whatever "visible" says.
        info.insert(QStringLiteral("resMessage"), hexMessage(executed->resMessage));
    }
    return info;
}

QJsonObject TronChain::getChainParameters() const {
    // Mainnet's values, except getEnergyFee, which tests set. java-tron leaves a zero value out.
    const std::pair<const char*, qint64> parameters[] = {
        {"getMaintenanceTimeInterval", 21'600'000},
        {"getAccountUpgradeCost", 9'999'000'000},
        {"getCreateAccountFee", 100'000},
        {"getTransactionFee", 1'000},
        {"getCreateNewAccountFeeInSystemContract", 1'000'000},
        {"getCreateNewAccountBandwidthRate", 1},
        {"getEnergyFee", m_energyFeeSun},
        {"getMaxCpuTimeOfOneTx", 80},
        {"getTotalEnergyLimit", 180'000'000'000},
        {"getFreeNetLimit", 600},
        {"getMaxFeeLimit", tron::maxFeeLimitSun},
    };
    QJsonArray list;
    for (const auto& [key, value] : parameters) {
        QJsonObject parameter{{QStringLiteral("key"), QLatin1String(key)}};
        // Only the value is dropped: with an energy fee of 0 the list still has the getEnergyFee
        // key, without a "value" beside it.
        if (value != 0)
            parameter.insert(QStringLiteral("value"), value);
        list.append(parameter);
    }
    return QJsonObject{{QStringLiteral("chainParameter"), list}};
}

} // namespace devnet
