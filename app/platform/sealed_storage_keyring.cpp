// The module's side of the Secret Service: the calls go to the plug-in data/keyring.so
// (plugins/keyring/sealed_storage_linux.cpp), loaded on the first one. Without the plug-in the Secret
// Service counts as not answering, and the reason names the missing file.
#include "app/platform/plugin_library.h"
#include "app/platform/sealed_storage_backend.h"

namespace sealed_storage_backend {

namespace {

using Lookup = void (*)(KeyringAnswer*);
using Store = void (*)(const std::string*, KeyringAnswer*);

template <typename Function> Function entry(const char* symbol, KeyringAnswer& answer) {
    QString problem;
    auto function =
        reinterpret_cast<Function>(plugin_library::resolve(QStringLiteral("keyring.so"), symbol, &problem));
    if (!function) {
        answer.status = KeyringStatus::Unavailable;
        answer.error = problem.toStdString();
    }
    return function;
}

} // namespace

KeyringAnswer lookupDataKey() {
    KeyringAnswer answer;
    if (const auto lookup = entry<Lookup>("vrnt_keyring_lookup", answer))
        lookup(&answer);
    return answer;
}

KeyringAnswer storeDataKey(const std::string& secret) {
    KeyringAnswer answer;
    if (const auto store = entry<Store>("vrnt_keyring_store", answer))
        store(&secret, &answer);
    return answer;
}

} // namespace sealed_storage_backend
