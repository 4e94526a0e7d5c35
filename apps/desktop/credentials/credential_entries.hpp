// The shell's entries in the credential store, all under one service name (the
// application identifier): the four operations the device identity and the
// session share, with every store failure answered as KEYCHAIN_UNAVAILABLE.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/lib/desktop_error.hpp"
#include "desktop/platform/credential_store.hpp"

namespace tavoro::desktop::credentials {

inline constexpr std::string_view kDeviceIdEntry = "device-id";
inline constexpr std::string_view kDeviceSecretEntry = "device-secret";
inline constexpr std::string_view kSessionTokenEntry = "session-token";
inline constexpr std::string_view kSessionRevokeEntry = "session-revoke";

// One entry of the store, as opened by `open_credential_entry`.
class CredentialEntry {
 public:
  // Absent when the store has no such entry.
  DesktopResult<std::optional<std::string>> read() const;
  DesktopResult<void> write(std::string_view text) const;
  // Done also when there was no such entry.
  DesktopResult<void> remove() const;

 private:
  friend class CredentialEntries;
  CredentialEntry(platform::CredentialStore& store, std::string_view service,
                  std::string_view name);

  platform::CredentialStore* store_;
  std::string service_;
  std::string name_;
};

class CredentialEntries {
 public:
  // `store` must outlive this object and every entry it opens.
  CredentialEntries(platform::CredentialStore& store, std::string service_name);

  // Fails when the pair of names cannot name an entry (either is empty).
  DesktopResult<CredentialEntry> open_credential_entry(std::string_view name) const;
  DesktopResult<std::optional<std::string>> read_credential(std::string_view name) const;
  DesktopResult<void> write_credential(std::string_view name, std::string_view text) const;
  DesktopResult<void> delete_credential(std::string_view name) const;

 private:
  platform::CredentialStore* store_;
  std::string service_name_;
};

}  // namespace tavoro::desktop::credentials
