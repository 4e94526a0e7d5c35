// The device-identity jobs behind the gate's lock.
#include "desktop/credentials/credential_gate.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include "desktop/credentials/device_identity.hpp"

namespace tavoro::desktop::credentials {

struct DeviceEntryKind {
  std::string_view name;
  bool (*acceptable)(std::string_view);
  std::optional<std::string> (*make)();
};

namespace {

constexpr DeviceEntryKind kDeviceId{kDeviceIdEntry, is_acceptable_device_id, new_device_id};
constexpr DeviceEntryKind kDeviceSecret{kDeviceSecretEntry, is_acceptable_device_secret,
                                        new_device_secret};

}  // namespace

CredentialGate::CredentialGate(CredentialEntries entries) : entries_(std::move(entries)) {}

DesktopResult<std::string> CredentialGate::device_identity_task() {
  return read_or_create(kDeviceId);
}

DesktopResult<std::string> CredentialGate::device_secret_task() {
  return read_or_create(kDeviceSecret);
}

DesktopResult<std::string> CredentialGate::read_or_create(const DeviceEntryKind& kind) {
  std::lock_guard hold(lock_);
  if (unusable_) return std::unexpected(keychain_error());
  try {
    auto entry = entries_.open_credential_entry(kind.name);
    if (!entry) return std::unexpected(std::move(entry).error());
    auto stored = entry->read();
    if (!stored) return std::unexpected(std::move(stored).error());
    if (*stored) {
      // A value that fails its check is left as it is: repairing it would give
      // this computer a new identity behind the user's back.
      if (!kind.acceptable(**stored)) return std::unexpected(keychain_error());
      return std::move(**stored);
    }
    auto fresh = kind.make();
    if (!fresh) return std::unexpected(keychain_error());
    if (auto written = entry->write(*fresh); !written) return std::unexpected(written.error());
    return std::move(*fresh);
  } catch (...) {
    unusable_ = true;
    return std::unexpected(keychain_error());
  }
}

}  // namespace tavoro::desktop::credentials
