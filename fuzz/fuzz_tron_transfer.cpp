// The TRON API's answers during a USDT transfer, as TronTransferService::sendUsdt reads them: the
// built transaction (triggersmartcontract) and the broadcast's verdict, picked by the first byte.
// The transaction ID from the answer is then signed, as the transfer does.
#include "fuzz/fuzz_support.h"

#include "app/services/tron_transfer_service.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const HttpResult answer = fuzz::answerOf(data + 1, size - 1);
    // Every failure is a result or a std::runtime_error the transfer turns into "Ошибка: ...";
    // anything else escapes and ends the run.
    try {
        if (data[0] % 2 == 0) {
            const TronTransferService::Trigger trigger = TronTransferService::readTrigger(answer);
            if (trigger.failure)
                return 0;
            FUZZ_CHECK(trigger.transaction.value(QStringLiteral("txID")).toString() == trigger.txId);
            FUZZ_CHECK(trigger.transaction.value(QStringLiteral("raw_data_hex")).isString());
            static const QString key =
                QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
            try {
                const QString signature = TronTransferService::signTransaction(trigger.txId, key);
                FUZZ_CHECK(signature.size() == 130);
            } catch (const std::invalid_argument&) {
            } catch (const std::range_error&) {
            }
        } else {
            (void)TronTransferService::readBroadcast(answer);
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
