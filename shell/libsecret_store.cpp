// The credential store, with libsecret.

#include <memory>
#include <utility>

#include <libsecret/secret.h>

#include "platform/log.hpp"
#include "secret_store.hpp"

namespace kova::shell {
namespace {

constexpr log::Target logger{"kova::shell"};

// Keys are filed and found by the schema name and the two attributes. Change any of these and
// stored keys are no longer found, so `keyring_secret` would make new ones and what the old ones
// sealed would be lost. The null name ends the attribute list; the schema is static because its
// address is handed out.
const SecretSchema* key_schema() {
    static const SecretSchema schema{"example.norvane.kova.Key",
                                     SECRET_SCHEMA_NONE,
                                     {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {"entry", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
    return &schema;
}

// Drops the reference held on each item as well as the list itself.
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

class LibsecretStore final : public SecretStore {
public:
    explicit LibsecretStore(std::string service) : service_(std::move(service)) {}

    /// A plain lookup answers a locked item as if it were missing, and the caller would then replace a good key. A
    /// search that unlocks what it finds tells the two apart.
    std::expected<std::string, SecretFailure> read(std::string_view entry) const override {
        const std::string name(entry);
        const std::unique_ptr<GHashTable, HashTableUnref> attributes(
            secret_attributes_build(key_schema(), "service", service_.c_str(), "entry", name.c_str(), nullptr));
        GError* error = nullptr;
        // Without the second flag the items would come back without their secrets, and a stored
        // key would be reported as unavailable below.
        const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
        const std::unique_ptr<GList, ItemListFree> items(
            secret_service_search_sync(nullptr, key_schema(), attributes.get(), flags, nullptr, &error));
        // This must come before the test for an empty list: a failed search also gives a null
        // list, and taking it for `missing` would let `keyring_secret` write a new key over a good
        // one.
        if (error != nullptr) {
            logger.warn("credential store unavailable", {{"error", error->message}});
            g_error_free(error);
            return std::unexpected(SecretFailure::unavailable);
        }
        if (!items) return std::unexpected(SecretFailure::missing);

        // Borrowed from `items`, which keeps it alive until the end of the function.
        auto* item = static_cast<SecretItem*>(items->data);
        // The item can still be locked after the search, for example when the user dismisses the
        // unlock prompt.
        if (secret_item_get_locked(item)) return std::unexpected(SecretFailure::locked);
        const std::unique_ptr<SecretValue, SecretValueUnref> value(secret_item_get_secret(item));
        if (!value) return std::unexpected(SecretFailure::unavailable);
        // Whether the text is a key is the caller's to judge; a secret that is not text is no key either.
        const char* text = secret_value_get_text(value.get());
        // An empty string fails the length check of `parse_stored_key`, so the entry is then
        // replaced with a new key.
        return text == nullptr ? std::string() : std::string(text);
    }

    // An item with the same service and entry is updated, not duplicated. On false, `make_key`
    // drops the new key, so nothing is sealed with a key that was not kept.
    bool write(std::string_view entry, std::string_view secret) const override {
        const std::string name(entry);
        const std::string text(secret);
        const std::string label = "KOVA " + name;
        GError* error = nullptr;
        const bool stored =
            secret_password_store_sync(key_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr,
                                       &error, "service", service_.c_str(), "entry", name.c_str(), nullptr) != FALSE;
        if (error != nullptr) {
            logger.warn("credential store refused a key", {{"error", error->message}});
            g_error_free(error);
        }
        return stored;
    }

private:
    std::string service_;
};

}  // namespace

std::unique_ptr<SecretStore> make_credential_store(std::string service) {
    return std::make_unique<LibsecretStore>(std::move(service));
}

}  // namespace kova::shell
