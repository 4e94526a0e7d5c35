// The credential store over the Secret Service (libsecret). Entries are items of
// our own schema whose two attributes are the service name and the entry name;
// the secret travels only as the item's secret, never as an attribute or label.
#include <libsecret/secret.h>

#include <memory>
#include <utility>

#include "desktop/platform/credential_store.hpp"

namespace tavoro::desktop::platform {
namespace {

constexpr const char* kServiceAttribute = "service";
constexpr const char* kEntryAttribute = "entry";

// The schema name is stored with every item (xdg:schema) and narrows every search,
// so items of other programs that happen to use the same attribute names never match.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "tavoro.desktop.Credential";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {kServiceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {kEntryAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct ObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
struct HashTableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ItemListFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
struct SecretValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

CredentialError failure_of(const GError* error) {
  CredentialFailure failure = CredentialFailure::Refused;
  if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
    failure = CredentialFailure::Locked;
  } else if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) {
    failure = CredentialFailure::Locked;  // the unlock prompt was dismissed
  } else if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR) {
    failure = CredentialFailure::Unreachable;
  }
  return CredentialError{failure, error->message != nullptr ? error->message : ""};
}

CredentialError take_failure(GError* raw) {
  ErrorPtr error(raw);
  if (!error) return CredentialError{CredentialFailure::Refused, "no reason given"};
  return failure_of(error.get());
}

// The attributes of one entry, or of every entry of a service when `entry` is empty.
AttributesPtr attributes_for(std::string_view service, std::string_view entry) {
  AttributesPtr table(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free));
  g_hash_table_insert(table.get(), const_cast<char*>(kServiceAttribute),
                      g_strndup(service.data(), service.size()));
  if (!entry.empty()) {
    g_hash_table_insert(table.get(), const_cast<char*>(kEntryAttribute),
                        g_strndup(entry.data(), entry.size()));
  }
  return table;
}

CredentialResult<ServicePtr> connect() {
  GError* raw = nullptr;
  ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw));
  if (!service) return std::unexpected(take_failure(raw));
  return service;
}

CredentialResult<ItemListPtr> search(std::string_view service_name, std::string_view entry,
                                     SecretSearchFlags flags) {
  auto service = connect();
  if (!service) return std::unexpected(std::move(service).error());
  auto attributes = attributes_for(service_name, entry);
  GError* raw = nullptr;
  ItemListPtr items(secret_service_search_sync(service->get(), credential_schema(),
                                               attributes.get(), flags, nullptr, &raw));
  if (raw != nullptr) return std::unexpected(take_failure(raw));
  return items;
}

// An item still locked after the search tried to unlock it must not read as
// absent: a caller would then create a fresh value over the one it cannot see.
CredentialResult<std::optional<std::string>> secret_text_of(SecretItem* item) {
  if (secret_item_get_locked(item)) {
    return std::unexpected(CredentialError{CredentialFailure::Locked, "the entry is locked"});
  }
  SecretValuePtr value(secret_item_get_secret(item));
  const gchar* text = value ? secret_value_get_text(value.get()) : nullptr;
  if (text == nullptr) {
    return std::unexpected(
        CredentialError{CredentialFailure::Refused, "the entry holds no text secret"});
  }
  return std::optional<std::string>(text);
}

class SecretServiceStore final : public CredentialStore {
 public:
  CredentialResult<std::optional<std::string>> read(std::string_view service,
                                                    std::string_view entry) override {
    if (entry.empty()) return std::unexpected(empty_name());
    // Items, not libsecret's password lookup: that answers "none" for an item it
    // could not unlock, which would read as absent.
    const auto flags =
        static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    auto items = search(service, entry, flags);
    if (!items) return std::unexpected(std::move(items).error());
    if (!*items) return std::optional<std::string>();
    return secret_text_of(static_cast<SecretItem*>((*items)->data));
  }

  CredentialResult<void> write(std::string_view service, std::string_view entry,
                               std::string_view secret) override {
    if (entry.empty()) return std::unexpected(empty_name());
    auto attributes = attributes_for(service, entry);
    const std::string label = std::string(service) + " " + std::string(entry);
    const std::string text(secret);
    GError* raw = nullptr;
    if (!secret_password_storev_sync(credential_schema(), attributes.get(),
                                     SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                     nullptr, &raw)) {
      return std::unexpected(take_failure(raw));
    }
    return {};
  }

  CredentialResult<void> remove(std::string_view service, std::string_view entry) override {
    if (entry.empty()) return std::unexpected(empty_name());
    auto attributes = attributes_for(service, entry);
    GError* raw = nullptr;
    // FALSE without an error means there was nothing to remove.
    if (!secret_password_clearv_sync(credential_schema(), attributes.get(), nullptr, &raw) &&
        raw != nullptr) {
      return std::unexpected(take_failure(raw));
    }
    return {};
  }

  CredentialResult<std::vector<std::string>> list_entries(std::string_view service) override {
    auto items = search(service, {}, SECRET_SEARCH_ALL);
    if (!items) return std::unexpected(std::move(items).error());
    std::vector<std::string> names;
    for (GList* node = items->get(); node != nullptr; node = node->next) {
      AttributesPtr attributes(secret_item_get_attributes(static_cast<SecretItem*>(node->data)));
      const auto* name = static_cast<const gchar*>(
          attributes ? g_hash_table_lookup(attributes.get(), kEntryAttribute) : nullptr);
      if (name != nullptr) names.emplace_back(name);
    }
    return names;
  }

 private:
  static CredentialError empty_name() {
    return CredentialError{CredentialFailure::Refused, "an entry needs a name"};
  }
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store() {
  return std::make_unique<SecretServiceStore>();
}

}  // namespace tavoro::desktop::platform
