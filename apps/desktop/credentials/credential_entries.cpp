// Opening, reading, writing and deleting the shell's credential entries.
#include "desktop/credentials/credential_entries.hpp"

#include <utility>

namespace tavoro::desktop::credentials {

// Splits each credential operation into two steps: `open_credential_entry` checks the pair of
// names and gives a `CredentialEntry`, and that entry makes the one store call. The by-name
// methods of `CredentialEntries` chain the two and pass an opening error on unchanged. Both types
// borrow the store through a pointer but own copies of their names. A failure reported by the
// store becomes `keychain_error()`, so its particular reason goes no further.
CredentialEntry::CredentialEntry(platform::CredentialStore& store, std::string_view service,
                                 std::string_view name)
    : store_(&store), service_(service), name_(name) {}

DesktopResult<std::optional<std::string>> CredentialEntry::read() const {
  auto text = store_->read(service_, name_);
  if (!text) return std::unexpected(keychain_error());
  // An empty optional passes through as success, so a caller can tell an absent entry from a store
  // that failed.
  return std::move(*text);
}

DesktopResult<void> CredentialEntry::write(std::string_view text) const {
  if (!store_->write(service_, name_, text)) return std::unexpected(keychain_error());
  return {};
}

DesktopResult<void> CredentialEntry::remove() const {
  if (!store_->remove(service_, name_)) return std::unexpected(keychain_error());
  return {};
}

CredentialEntries::CredentialEntries(platform::CredentialStore& store, std::string service_name)
    : store_(&store), service_name_(std::move(service_name)) {}

DesktopResult<CredentialEntry> CredentialEntries::open_credential_entry(
    std::string_view name) const {
  // The store is not asked here: an entry that was never written opens too, and a store failure
  // first shows when the entry is used.
  if (name.empty() || service_name_.empty()) return std::unexpected(keychain_error());
  return CredentialEntry(*store_, service_name_, name);
}

DesktopResult<std::optional<std::string>> CredentialEntries::read_credential(
    std::string_view name) const {
  auto entry = open_credential_entry(name);
  if (!entry) return std::unexpected(std::move(entry).error());
  return entry->read();
}

DesktopResult<void> CredentialEntries::write_credential(std::string_view name,
                                                        std::string_view text) const {
  auto entry = open_credential_entry(name);
  if (!entry) return std::unexpected(std::move(entry).error());
  return entry->write(text);
}

DesktopResult<void> CredentialEntries::delete_credential(std::string_view name) const {
  auto entry = open_credential_entry(name);
  if (!entry) return std::unexpected(std::move(entry).error());
  return entry->remove();
}

}  // namespace tavoro::desktop::credentials
