// The operating system's credential store as the shell sees it: generic entries
// found by a service name and an entry name, each holding one secret text. An
// entry the store does not have reads as absent; every other failure is typed.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavoro::desktop::platform {

enum class CredentialFailure {
  Unreachable,  // no store answers (no session bus, no service)
  Locked,       // the store is there but locked, or the user refused to unlock it
  Refused,      // any other failure the store reports
};

struct CredentialError {
  CredentialFailure failure;
  std::string detail;  // the store's own words, for diagnosis; never holds a secret

  bool operator==(const CredentialError&) const = default;
};

template <class T>
using CredentialResult = std::expected<T, CredentialError>;

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // The entry's secret, or nothing when the store has no such entry.
  virtual CredentialResult<std::optional<std::string>> read(std::string_view service,
                                                            std::string_view entry) = 0;
  // Creates the entry or replaces its secret.
  virtual CredentialResult<void> write(std::string_view service, std::string_view entry,
                                       std::string_view secret) = 0;
  // Done also when there was no such entry.
  virtual CredentialResult<void> remove(std::string_view service, std::string_view entry) = 0;
  // The names of the entries under `service`, in no particular order.
  virtual CredentialResult<std::vector<std::string>> list_entries(std::string_view service) = 0;
};

// The Secret Service of the desktop session (libsecret). Every call is a
// blocking round trip over D-Bus: call it from a blocking job, not the main loop.
std::unique_ptr<CredentialStore> make_secret_service_store();

}  // namespace tavoro::desktop::platform
