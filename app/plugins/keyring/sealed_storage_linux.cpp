// The Secret Service side of SealedStorage on Linux, built as the plug-in data/keyring.so: libsecret
// and the GLib object and I/O libraries it brings are mapped only once a sealed value is opened or
// made. No Qt headers here: Qt's `signals` macro breaks the GLib headers that libsecret includes.
#include "app/platform/sealed_storage_backend.h"

#include <libsecret/secret.h>

namespace sealed_storage_backend {

namespace {

constexpr const char* kPurposeAttribute = "purpose";
constexpr const char* kPurpose = "wallet-data-key";
constexpr const char* kLabel = "VRNT Wallet data key";

const SecretSchema* dataKeySchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.varnet.wallet.DataKey";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = kPurposeAttribute;
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

KeyringAnswer unavailable(GError* error, const char* fallback) {
    KeyringAnswer answer;
    answer.status = KeyringStatus::Unavailable;
    answer.error = error != nullptr && error->message != nullptr ? error->message : fallback;
    if (error != nullptr)
        g_error_free(error);
    return answer;
}

// The item's secret as text, or an empty string with `error` set.
std::string retrieveText(SecretRetrievable* item, GError** error) {
    SecretValue* value = secret_retrievable_retrieve_secret_sync(item, nullptr, error);
    if (value == nullptr)
        return {};
    const gchar* text = secret_value_get_text(value);
    std::string secret = text != nullptr ? text : "";
    secret_value_unref(value);
    return secret;
}

} // namespace

KeyringAnswer lookupDataKey() {
    GError* error = nullptr;
    const auto flags =
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    GList* items = secret_password_search_sync(dataKeySchema(), flags, nullptr, &error, kPurposeAttribute,
                                               kPurpose, nullptr);
    if (error != nullptr)
        return unavailable(error, "Secret Service search failed");
    if (items == nullptr)
        return KeyringAnswer{KeyringStatus::Missing, {}, {}};

    KeyringAnswer answer;
    answer.status = KeyringStatus::Found;
    for (GList* node = items; node != nullptr; node = node->next) {
        std::string secret = retrieveText(static_cast<SecretRetrievable*>(node->data), &error);
        if (error != nullptr || secret.empty()) {
            // The key exists but cannot be read (locked, unlock refused): never treat that as
            // "missing", or a new key would replace it and strand every value sealed before.
            g_list_free_full(items, g_object_unref);
            return unavailable(error, "the data key in the Secret Service is locked");
        }
        answer.secrets.push_back(std::move(secret));
    }
    g_list_free_full(items, g_object_unref);
    return answer;
}

KeyringAnswer storeDataKey(const std::string& secret) {
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(dataKeySchema(), SECRET_COLLECTION_DEFAULT, kLabel, secret.c_str(),
                                   nullptr, &error, kPurposeAttribute, kPurpose, nullptr);
    if (!stored || error != nullptr)
        return unavailable(error, "the Secret Service refused to store the data key");
    return KeyringAnswer{KeyringStatus::Found, {secret}, {}};
}

} // namespace sealed_storage_backend

// The plug-in's entry points (data/keyring.so), called through platform/sealed_storage_keyring.cpp.
extern "C" __attribute__((visibility("default"))) void
vrnt_keyring_lookup(sealed_storage_backend::KeyringAnswer* answer) {
    *answer = sealed_storage_backend::lookupDataKey();
}

extern "C" __attribute__((visibility("default"))) void
vrnt_keyring_store(const std::string* secret, sealed_storage_backend::KeyringAnswer* answer) {
    *answer = sealed_storage_backend::storeDataKey(*secret);
}
