#include "app/platform/code_pages.h"

namespace codePages {

std::optional<QString> decode(const QByteArray& /*body*/, const QByteArray& /*charset*/) {
    return std::nullopt;
}

} // namespace codePages
