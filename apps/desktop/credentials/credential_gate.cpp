// The device-identity jobs behind the gate's lock.
#include "desktop/credentials/credential_gate.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include "desktop/credentials/device_identity.hpp"

namespace tavoro::desktop::credentials {

// Answers the device id and the device secret through one routine, `read_or_create`, which takes
// the entry's name, check and maker from a constant `DeviceEntryKind`. Beside it,
// `warm_device_identity` can leave one device id answer for `device_identity_command` to take. Two
// locks divide the work: `warm_lock_` guards only that hand-over and is not held during a store
// call, while `lock_` is held through the whole read, check and write.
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

void CredentialGate::warm_device_identity() {
  {
    std::lock_guard hold(warm_lock_);
    // Past NotStarted, either a command has already gone to the store or a job has run, so this
    // job has nothing to prepare.
    if (warm_ != Warm::NotStarted) return;
    warm_ = Warm::Running;
  }
  // The command's first call waits for this answer, so there always is one.
  DesktopResult<std::string> answer = std::unexpected(keychain_error());
  try {
    answer = device_identity_task();
  } catch (...) {
  }
  {
    std::lock_guard hold(warm_lock_);
    warm_answer_ = std::move(answer);
    warm_ = Warm::Answered;
  }
  warm_answered_.notify_all();
}

DesktopResult<std::string> CredentialGate::device_identity_command() {
  {
    std::unique_lock hold(warm_lock_);
    // Closes the hand-over, so a set-up job that arrives later returns without touching the store.
    if (warm_ == Warm::NotStarted) warm_ = Warm::Taken;
    warm_answered_.wait(hold, [this] { return warm_ != Warm::Running; });
    if (warm_ == Warm::Answered) {
      // One caller gets the answer; others woken by the same notify find Taken and go to the store
      // themselves.
      warm_ = Warm::Taken;
      auto answer = std::move(*warm_answer_);
      warm_answer_.reset();
      return answer;
    }
  }
  return device_identity_task();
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
    // A fresh value is answered only once it is stored; otherwise the next call would find no
    // entry and make a different one.
    if (auto written = entry->write(*fresh); !written) return std::unexpected(written.error());
    return std::move(*fresh);
  } catch (...) {
    // Errors returned by the store leave the gate open for another try; only an exception closes
    // it, and for both entries.
    unusable_ = true;
    return std::unexpected(keychain_error());
  }
}

}  // namespace tavoro::desktop::credentials
