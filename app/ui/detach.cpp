/*
 * Logs an exception that escaped from detached work, as a warning with the name of that work.
 */
#include "app/ui/detach.h"

#include "app/platform/log.h"

#include <typeinfo>

namespace ui::detail {

void reportEscaped(const char* work, std::exception_ptr error) {
    // An exception_ptr cannot be inspected directly, so it is rethrown to reach its type and text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        qCWarning(lcWallet).noquote()
            << work << "failed:" << typeid(exception).name() << '-' << QString::fromUtf8(exception.what());
    } catch (...) {
        qCWarning(lcWallet).noquote() << work << "failed with an exception of unknown type";
    }
}

} // namespace ui::detail
