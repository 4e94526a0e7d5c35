// CredentialGate: the shell state that makes the device identity happen once. One
// lock covers each whole read, check and create of `device-id` and `device-secret`,
// so two first calls at once create one value and no call sees half a creation.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "desktop/credentials/credential_entries.hpp"
#include "desktop/lib/desktop_error.hpp"

namespace tavoro::desktop::credentials {

struct DeviceEntryKind;  // which entry, its check and its maker

class CredentialGate {
 public:
  explicit CredentialGate(CredentialEntries entries);

  // The jobs of the host commands `device_identity` and `device_secret`: the stored
  // value exactly as stored, or a fresh one written first; KEYCHAIN_UNAVAILABLE for
  // a failing store, a stored value that fails its check, or a gate left unusable.
  DesktopResult<std::string> device_identity_task();
  DesktopResult<std::string> device_secret_task();

  // A first start spends a fifth of a second creating the device id in the store,
  // and the page asks for it before its first screen: the set-up job asks on the
  // page's behalf while the web view starts, and the command's first call takes
  // that answer (waiting for it when it is not in yet). Every later call, and a
  // first call that came before the set-up job ran, goes to the store.
  void warm_device_identity();
  DesktopResult<std::string> device_identity_command();

 private:
  DesktopResult<std::string> read_or_create(const DeviceEntryKind& kind);

  enum class Warm { NotStarted, Running, Answered, Taken };
  std::mutex warm_lock_;
  std::condition_variable warm_answered_;
  Warm warm_ = Warm::NotStarted;
  std::optional<DesktopResult<std::string>> warm_answer_;

  CredentialEntries entries_;
  std::mutex lock_;
  // Set when a job failed unexpectedly while holding the lock; from then on every
  // call of both commands is refused, as the stored state may be half made.
  bool unusable_ = false;
};

}  // namespace tavoro::desktop::credentials
