/*
 * Answers one control call against one part of a devnet: its ledger, a node or the TRON simulator.
 * Each of the three entry functions compares the method and the remaining path with its operations
 * in turn, checks the JSON it needs before changing anything, then acts on the object it was given
 * and wraps the result in a 200 answer. A call that matches nothing ends in 404, a body of the
 * wrong shape in 400. Nodes and the simulator first pass the call to a shared helper for faults,
 * strictness and request logs. Nothing is stored here between calls.
 */
#include "devnet/lib/control_routes.h"

#include "devnet/lib/tron_simulator.h"
#include "devnet/lib/wire.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace devnet::control {

namespace {

Answer unknown() {
    return refuse(404, QStringLiteral("no such control operation"));
}

// The text names the expected shape, so the caller sees in the 400 answer which fields to send.
Answer badBody(const char* what) {
    return refuse(400, QStringLiteral("malformed body: %1 expected").arg(QLatin1String(what)));
}

// A missing key reads as undefined, which is not a double, so absent, null and string values all
// give nullopt and callers need no separate test for presence.
std::optional<double> finite(const QJsonValue& value) {
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

// A whole number of sun or USDT units (they stay well below 2^53, where doubles are exact).
std::optional<qint64> units(const QJsonValue& value) {
    // Fractions are refused rather than rounded: 1.5 differs from its floor 1 and gives nullopt.
    // The magnitude test also keeps the cast within qint64. Negative whole numbers pass, so a
    // caller that needs 0 or more has to check that itself.
    const std::optional<double> number = finite(value);
    if (!number || *number != std::floor(*number) || std::abs(*number) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(*number);
}

QJsonObject counted(int count) {
    return QJsonObject{{QStringLiteral("count"), count}};
}

// Works on nodes and on the TRON simulator alike; the function pointer supplies the one
// difference, how the request log becomes JSON. An empty result means the call is none of these
// operations and the caller goes on matching its own, while a malformed body is already a final
// answer.
template <typename Server>
std::optional<Answer> faultAndRequests(Server& server, const Call& call,
                                       QJsonValue (*logged)(const Server&)) {
    if (call.is("GET", QStringLiteral("fault")))
        return ok(wire::toJson(server.fault()));
    if (call.is("PUT", QStringLiteral("fault"))) {
        const std::optional<Fault> fault = wire::faultFrom(call.body);
        if (!fault)
            return badBody("fault");
        server.setFault(*fault);
        return ok();
    }
    if (call.is("PUT", QStringLiteral("strict"))) {
        // toObject() turns a body that is not an object into an empty one, so a missing body, an
        // array and a missing key all end in this refusal.
        if (!call.body.toObject().value(QStringLiteral("strict")).isBool())
            return badBody("{\"strict\": boolean}");
        server.setStrict(call.body.toObject().value(QStringLiteral("strict")).toBool());
        return ok();
    }
    if (call.is("GET", QStringLiteral("requests")))
        return ok(logged(server));
    if (call.is("DELETE", QStringLiteral("requests"))) {
        server.clearRequests();
        return ok();
    }
    // The path is compared in decoded form, so a client may send its slashes as %2F.
    if (call.is("GET", QStringLiteral("requests/count")))
        return ok(counted(
            server.requestCount(call.query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded))));
    return std::nullopt;
}

QJsonObject head(const TronChain& chain) {
    return QJsonObject{{QStringLiteral("number"), chain.headBlockNumber()},
                       {QStringLiteral("timestamp"), chain.headBlockTimestamp()}};
}

QJsonValue nodeRequests(const VarnetNode& node) {
    return wire::listToJson(node.requests());
}

QJsonValue tronRequests(const TronSimulator& tron) {
    return wire::listToJson(tron.requests());
}

} // namespace

// An exact match of the method and the whole remaining path: rest {"requests", "count"} equals
// "requests/count" but not "requests". Operations with a variable segment, such as an account
// address, have to look at rest directly.
bool Call::is(const char* wanted, const QString& path) const {
    return method == wanted && rest.join(QLatin1Char('/')) == path;
}

Answer ok(const QJsonValue& body) {
    return {200, body};
}

// The error text always travels under the key "error", which lets a client read refusals from any
// part in the same way.
Answer refuse(int status, const QString& error) {
    return {status, QJsonObject{{QStringLiteral("error"), error}}};
}

// The body is read as an object up front; for calls without one this is just an empty object,
// which the GET branches ignore.
Answer ledgerCall(Ledger& ledger, const Call& call) {
    const QJsonObject object = call.body.toObject();
    if (call.is("POST", QStringLiteral("mint"))) {
        const std::optional<double> amount = finite(object.value(QStringLiteral("amount")));
        const QJsonValue type = object.value(QStringLiteral("type"));
        // The type may be left out and then becomes "mint" below, but an explicit null is refused,
        // since null is neither undefined nor a string.
        if (!object.value(QStringLiteral("address")).isString() || !amount ||
            !(type.isUndefined() || type.isString()))
            return badBody("{\"address\", \"amount\", \"type\"?}");
        ledger.mint(object.value(QStringLiteral("address")).toString(), *amount,
                    type.toString(QStringLiteral("mint")));
        return ok();
    }
    if (call.is("GET", QStringLiteral("balance"))) {
        const QString address = call.query.queryItemValue(QStringLiteral("address"), QUrl::FullyDecoded);
        return ok(QJsonObject{{QStringLiteral("balance"), ledger.balance(address)}});
    }
    if (call.is("POST", QStringLiteral("transfer"))) {
        const std::optional<double> amount = finite(object.value(QStringLiteral("amount")));
        if (!object.value(QStringLiteral("from")).isString() ||
            !object.value(QStringLiteral("to")).isString() || !amount)
            return badBody("{\"from\", \"to\", \"amount\"}");
        // The answer is 200 whatever the ledger decides; the outcome of the transfer itself is in
        // the body. The 400 above concerns only the shape of the request.
        return ok(wire::toJson(ledger.transfer(object.value(QStringLiteral("from")).toString(),
                                               object.value(QStringLiteral("to")).toString(), *amount)));
    }
    if (call.is("GET", QStringLiteral("records")))
        return ok(wire::listToJson(ledger.records()));
    if (call.is("POST", QStringLiteral("records"))) {
        std::optional<Record> record = wire::recordFrom(call.body);
        if (!record)
            return badBody("record");
        ledger.addRecord(std::move(*record));
        return ok();
    }
    if (call.is("PUT", QStringLiteral("reserve"))) {
        const QJsonValue usdt = object.value(QStringLiteral("usdt"));
        // An explicit null clears the reserve to nullopt. Leaving the key out is different:
        // undefined is not null and not a number, so an empty object is refused instead of
        // clearing the reserve by accident.
        if (!usdt.isNull() && !finite(usdt))
            return badBody("{\"usdt\": number or null}");
        ledger.setReserveUsdt(usdt.isNull() ? std::nullopt : std::optional<double>(usdt.toDouble()));
        return ok();
    }
    return unknown();
}

Answer nodeCall(VarnetNode& node, const Call& call) {
    // The shared operations come first; a filled result, refusals included, ends the call here.
    if (std::optional<Answer> answer = faultAndRequests(node, call, &nodeRequests))
        return *answer;
    if (call.is("GET", QStringLiteral("info")))
        return ok(wire::toJson(node.info()));
    if (call.is("PUT", QStringLiteral("info"))) {
        const std::optional<NodeInfo> info = wire::nodeInfoFrom(call.body);
        if (!info)
            return badBody("node info");
        node.setInfo(*info);
        return ok();
    }
    if (call.is("GET", QStringLiteral("registrations"))) {
        QJsonArray registrations;
        // Each registration becomes a two-element array, address first, so clients read it by
        // position.
        for (const auto& [address, token] : node.registrations())
            registrations.append(QJsonArray{address, token});
        return ok(registrations);
    }
    return unknown();
}

Answer tronCall(TronSimulator& tron, const Call& call) {
    if (std::optional<Answer> answer = faultAndRequests(tron, call, &tronRequests))
        return *answer;
    TronChain& chain = tron.chain();
    const QJsonObject object = call.body.toObject();
    // The address is part of the path, so this compares the segments instead of using Call::is. A
    // method other than GET or PUT falls through the later tests to the 404 at the end.
    if (call.rest.size() == 2 && call.rest.first() == QLatin1String("accounts")) {
        const QString address = call.rest.at(1);
        if (call.method == "GET")
            return ok(QJsonObject{{QStringLiteral("trx_sun"), chain.trxSun(address)},
                                  {QStringLiteral("usdt_units"), chain.usdtUnits(address)}});
        if (call.method == "PUT") {
            const QJsonValue trx = object.value(QStringLiteral("trx_sun"));
            const QJsonValue usdt = object.value(QStringLiteral("usdt_units"));
            // Both values are checked before either is stored, so a refused call changes nothing:
            // {"trx_sun": 5, "usdt_units": 1.5} leaves the TRX balance as it was. A key left out
            // keeps its current balance, and an explicit null is refused.
            if (!call.body.isObject() || (!trx.isUndefined() && !units(trx)) ||
                (!usdt.isUndefined() && !units(usdt)))
                return badBody("{\"trx_sun\"?, \"usdt_units\"?}");
            if (!trx.isUndefined())
                chain.setTrxSun(address, *units(trx));
            if (!usdt.isUndefined())
                chain.setUsdtUnits(address, *units(usdt));
            return ok();
        }
    }
    if (call.is("PUT", QStringLiteral("faucet"))) {
        const std::optional<qint64> trx = units(object.value(QStringLiteral("trx_sun")));
        const std::optional<qint64> usdt = units(object.value(QStringLiteral("usdt_units")));
        // Unlike for an account, both amounts are required here, because they are set together in
        // one call.
        if (!trx || !usdt)
            return badBody("{\"trx_sun\", \"usdt_units\"}");
        chain.setFaucet(*trx, *usdt);
        return ok();
    }
    if (call.is("POST", QStringLiteral("blocks"))) {
        const QJsonValue count = object.value(QStringLiteral("count"));
        // Without a count one block is made, so an empty body works as "produce the next block".
        // The upper bound limits how long a single call can occupy the server, as the loop below
        // runs to its end before the answer is sent.
        const std::optional<qint64> blocks = count.isUndefined() ? std::optional<qint64>(1) : units(count);
        if (!blocks || *blocks < 1 || *blocks > 100'000)
            return badBody("{\"count\"?: 1 to 100000}");
        for (qint64 i = 0; i < *blocks; ++i)
            chain.produceBlock();
        return ok(head(chain));
    }
    if (call.is("GET", QStringLiteral("blocks/head")))
        return ok(head(chain));
    if (call.is("GET", QStringLiteral("block-interval")))
        return ok(QJsonObject{{QStringLiteral("ms"), tron.blockIntervalMs()}});
    if (call.is("PUT", QStringLiteral("block-interval"))) {
        const std::optional<qint64> ms = units(object.value(QStringLiteral("ms")));
        // The setter takes an int, so the range is checked before the cast: 2147483647 passes,
        // while 2147483648 is refused instead of being narrowed to another value.
        if (!ms || *ms < 0 || *ms > std::numeric_limits<int>::max())
            return badBody("{\"ms\": a whole number, 0 or more}");
        tron.setBlockIntervalMs(int(*ms));
        return ok();
    }
    if (call.is("GET", QStringLiteral("energy-fee")))
        return ok(QJsonObject{{QStringLiteral("sun"), chain.energyFeeSun()}});
    if (call.is("PUT", QStringLiteral("energy-fee"))) {
        const std::optional<qint64> sun = units(object.value(QStringLiteral("sun")));
        // Zero is allowed, which makes the fee parameter free to switch to nothing; only negative
        // values are refused.
        if (!sun || *sun < 0)
            return badBody("{\"sun\": a whole number, 0 or more}");
        chain.setEnergyFeeSun(*sun);
        return ok();
    }
    if (call.is("POST", QStringLiteral("clock/advance"))) {
        const std::optional<qint64> ms = units(object.value(QStringLiteral("ms")));
        // The clock can be moved ahead or left alone, but not set back: a negative step is
        // refused. The answer carries the chain's time after the move.
        if (!ms || *ms < 0)
            return badBody("{\"ms\": a whole number, 0 or more}");
        chain.advanceClock(*ms);
        return ok(QJsonObject{{QStringLiteral("now"), chain.now()}});
    }
    if (call.is("GET", QStringLiteral("transfers")))
        return ok(wire::listToJson(chain.transfers()));
    if (call.is("GET", QStringLiteral("pending")))
        return ok(counted(chain.pendingCount()));
    if (call.is("GET", QStringLiteral("state")))
        return ok(chain.toJson());
    if (call.is("PUT", QStringLiteral("state"))) {
        QString error;
        // The object test comes first because toObject() would hide a wrong type behind an empty
        // object. In that case fromJson is not run and error stays empty, so the general text is
        // used; otherwise the chain's own message is passed on when it gives one.
        if (!call.body.isObject() || !chain.fromJson(object, &error))
            return refuse(400,
                          error.isEmpty() ? QStringLiteral("malformed body: TRON state expected") : error);
        return ok();
    }
    // The last segment selects the chain method and the body goes to it unchanged. An object is
    // required even for getchainparameters, which takes no arguments, so such a client sends {}.
    // An unlisted name leaves this block and gets the 404 below.
    if (call.method == "POST" && call.rest.size() == 2 && call.rest.first() == QLatin1String("chain")) {
        if (!call.body.isObject())
            return badBody("request object");
        const QString name = call.rest.at(1);
        if (name == QLatin1String("getaccount"))
            return ok(chain.getAccount(object));
        if (name == QLatin1String("triggerconstantcontract"))
            return ok(chain.triggerConstantContract(object));
        if (name == QLatin1String("triggersmartcontract"))
            return ok(chain.triggerSmartContract(object));
        if (name == QLatin1String("broadcasttransaction"))
            return ok(chain.broadcastTransaction(object));
        if (name == QLatin1String("gettransactionbyid"))
            return ok(chain.getTransactionById(object));
        if (name == QLatin1String("gettransactioninfobyid"))
            return ok(chain.getTransactionInfoById(object));
        if (name == QLatin1String("getchainparameters"))
            return ok(chain.getChainParameters());
    }
    return unknown();
}

} // namespace devnet::control
