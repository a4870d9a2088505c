/*
 * Keeps secrets in the desktop's Secret Service through libsecret's blocking calls. Each operation
 * first connects, then makes one call that finds the item by schema and key attribute, and turns a
 * GError into an error text naming the action and the key. The store holds no connection or secret
 * between calls; its only member is the schema. Raw GLib results go straight into owning handles,
 * so every early return frees them.
 */
#include "platform/credential_store.hpp"

#include <libsecret/secret.h>

#include <string_view>

#include "lib/utf8.hpp"
#include "platform/glib_handles.hpp"
#include "platform/session_bus.hpp"

namespace quillmor::platform {
namespace {

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

SecretSchema make_schema() {
  SecretSchema schema{};
  schema.name = kSecretSchemaName;
  schema.flags = SECRET_SCHEMA_NONE;
  // The rest of the attribute array stays zeroed by the initializer above, and libsecret takes the
  // first entry without a name as the end of the list.
  schema.attributes[0] = {kSecretKeyAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

std::string message_of(const GError* error) {
  return error && error->message ? error->message : "unknown error";
}

// "cannot save the secret "cloud.token"": the start of every failure text.
std::string cannot(std::string_view action, const std::string& key) {
  return "cannot " + std::string(action) + " the secret \"" + key + "\"";
}

// The attributes that find our item for a key (the schema adds its own name).
GHashTablePtr attributes_for(const std::string& key) {
  // The table frees its keys and values with g_free, so both must be g_strdup copies and never the
  // constant or the caller's string itself.
  GHashTablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(table.get(), g_strdup(kSecretKeyAttribute), g_strdup(key.c_str()));
  return table;
}

class SecretServiceStore final : public CredentialStore {
 public:
  Result<std::optional<std::string>> get(const std::string& key) override {
    auto service = connect("read", key);
    if (!service) return service.error();
    GError* raw_error = nullptr;
    // The attribute table is a temporary that lives to the end of this statement, so it outlasts
    // the blocking call.
    SecretValuePtr value(
        secret_service_lookup_sync(service->get(), &schema_, attributes_for(key).get(), nullptr, &raw_error));
    GErrorPtr error(raw_error);
    // The error is checked before the value, since a null value alone means that nothing is kept
    // under the key.
    if (error) return Error(cannot("read", key) + " from the Secret Service: " + message_of(error.get()));
    if (!value) return std::optional<std::string>{};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // The length is passed along so that a secret with a NUL inside is not cut there.
    std::string secret(bytes ? bytes : "", bytes ? length : 0);
    if (!is_valid_utf8(secret)) return Error(cannot("read", key) + ": the stored secret is not text");
    return std::optional<std::string>(std::move(secret));
  }

  Status set(const std::string& key, const std::string& secret) override {
    auto service = connect("save", key);
    if (!service) return service.error();
    SecretValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    const std::string label = "Quillmor Ruzazoz: " + key;
    GError* raw_error = nullptr;
    // An item with the same attributes is replaced, so saving a key twice leaves one item. Success
    // is judged by the error, not by the returned flag.
    secret_service_store_sync(service->get(), &schema_, attributes_for(key).get(), SECRET_COLLECTION_DEFAULT,
                              label.c_str(), value.get(), nullptr, &raw_error);
    GErrorPtr error(raw_error);
    if (error) return Error(cannot("save", key) + " in the Secret Service: " + message_of(error.get()));
    return {};
  }

  Status remove(const std::string& key) override {
    auto service = connect("delete", key);
    if (!service) return service.error();
    GError* raw_error = nullptr;
    // False without an error when there was nothing to delete.
    secret_service_clear_sync(service->get(), &schema_, attributes_for(key).get(), nullptr, &raw_error);
    GErrorPtr error(raw_error);
    if (error) return Error(cannot("delete", key) + " from the Secret Service: " + message_of(error.get()));
    return {};
  }

 private:
  // The service with an open session: this is where a missing service shows, so its failure
  // says so plainly. The bus check first keeps GIO from starting a bus of its own.
  static Result<GObjectPtr<SecretService>> connect(std::string_view action, const std::string& key) {
    // Built before anything is tried, because both failures below begin with it.
    const std::string unavailable = cannot(action, key) + ": no Secret Service is available (no desktop keyring)";
    if (!session_bus_known()) return Error(unavailable + ": there is no session bus");
    GError* raw_error = nullptr;
    GObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw_error));
    GErrorPtr error(raw_error);
    if (!service) return Error(unavailable + ": " + message_of(error.get()));
    return service;
  }

  // Every libsecret call is given this member's address, so it lives as long as the store and is
  // never changed.
  const SecretSchema schema_ = make_schema();
};

}  // namespace

// Each call makes a separate store object, but all of them reach the same items in the desktop's
// service.
std::shared_ptr<CredentialStore> secret_service_store() { return std::make_shared<SecretServiceStore>(); }

}  // namespace quillmor::platform
