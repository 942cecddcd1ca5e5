#include "app/crypto/tron_address.h"

#include "app/crypto/base58.h"

namespace crypto {

bool isTronAddress(QStringView text) {
    const std::optional<QByteArray> payload = base58CheckDecode(text);
    return payload && payload->size() == 21 && static_cast<unsigned char>(payload->at(0)) == 0x41;
}

} // namespace crypto
