#include "app/ui/detach.h"

#include <QDebug>

#include <typeinfo>

namespace ui::detail {

void reportEscaped(const char* work, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        qWarning().noquote() << "VRNT Wallet:" << work << "failed:" << typeid(exception).name() << '-'
                             << QString::fromUtf8(exception.what());
    } catch (...) {
        qWarning().noquote() << "VRNT Wallet:" << work << "failed with an exception of unknown type";
    }
}

} // namespace ui::detail
