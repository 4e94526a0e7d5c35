// An in-memory credential store for tests, with faults that can be switched on per
// operation and entry. Header-only: test code alone uses it.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/platform/credential_store.hpp"

namespace tavoro::desktop::platform::testing {

enum class CredentialOp { Read, Write, Remove, List };

// Each operation of the store interface takes the lock, asks take_fault() first and returns the
// injected error before touching entries_ or writes_, so a failed write or remove changes nothing.
// The lock makes it usable from several threads of the code under test.
class MemoryCredentialStore final : public CredentialStore {
 public:
  // Fails the next `times` calls of `op` (every call while `times` is negative)
  // on `entry`, or on any entry when `entry` is empty.
  void inject_fault(CredentialOp op, std::string entry = {},
                    CredentialFailure failure = CredentialFailure::Locked, int times = -1) {
    std::lock_guard hold(mutex_);
    // Faults are searched in the order they were added, so an earlier matching one wins over a
    // later one.
    faults_.push_back(Fault{op, std::move(entry), failure, times});
  }
  void clear_faults() {
    std::lock_guard hold(mutex_);
    faults_.clear();
  }

  // Direct access that bypasses faults and counters.
  void put(const std::string& service, const std::string& entry, std::string secret) {
    std::lock_guard hold(mutex_);
    entries_[{service, entry}] = std::move(secret);
  }
  std::optional<std::string> peek(const std::string& service, const std::string& entry) const {
    std::lock_guard hold(mutex_);
    auto it = entries_.find({service, entry});
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }
  std::size_t size() const {
    std::lock_guard hold(mutex_);
    return entries_.size();
  }
  // Counts successful write() calls only: neither put() nor a write that met a fault is included.
  std::size_t writes() const {
    std::lock_guard hold(mutex_);
    return writes_;
  }

  CredentialResult<std::optional<std::string>> read(std::string_view service,
                                                    std::string_view entry) override {
    std::lock_guard hold(mutex_);
    if (auto fault = take_fault(CredentialOp::Read, entry)) return std::unexpected(*fault);
    auto it = entries_.find({std::string(service), std::string(entry)});
    // An absent entry is a success holding an empty optional, distinct from a failure to read.
    if (it == entries_.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }

  CredentialResult<void> write(std::string_view service, std::string_view entry,
                               std::string_view secret) override {
    std::lock_guard hold(mutex_);
    if (auto fault = take_fault(CredentialOp::Write, entry)) return std::unexpected(*fault);
    entries_[{std::string(service), std::string(entry)}] = std::string(secret);
    ++writes_;
    return {};
  }

  CredentialResult<void> remove(std::string_view service, std::string_view entry) override {
    std::lock_guard hold(mutex_);
    if (auto fault = take_fault(CredentialOp::Remove, entry)) return std::unexpected(*fault);
    // Removing an entry that does not exist also succeeds.
    entries_.erase({std::string(service), std::string(entry)});
    return {};
  }

  CredentialResult<std::vector<std::string>> list_entries(std::string_view service) override {
    std::lock_guard hold(mutex_);
    // Listing has no entry name, so only a List fault injected with an empty entry can match here.
    if (auto fault = take_fault(CredentialOp::List, {})) return std::unexpected(*fault);
    std::vector<std::string> names;
    // The map is ordered by service, then entry, so the names come out sorted.
    for (const auto& [key, secret] : entries_) {
      if (key.first == service) names.push_back(key.second);
    }
    return names;
  }

 private:
  struct Fault {
    CredentialOp op;
    std::string entry;
    CredentialFailure failure;
    int times;
  };

  // Must be called with mutex_ held; it does not lock, because std::mutex is not recursive. A
  // fault with times 2 fires twice, going 2, 1, 0, and is then skipped so that later faults get
  // their turn. A negative count is never decremented and fires until clear_faults().
  std::optional<CredentialError> take_fault(CredentialOp op, std::string_view entry) {
    for (auto& fault : faults_) {
      if (fault.op != op || fault.times == 0) continue;
      if (!fault.entry.empty() && fault.entry != entry) continue;
      if (fault.times > 0) --fault.times;
      return CredentialError{fault.failure, "injected fault"};
    }
    return std::nullopt;
  }

  // Mutable so that the const readers can lock it too.
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> entries_;
  std::vector<Fault> faults_;
  std::size_t writes_ = 0;
};

}  // namespace tavoro::desktop::platform::testing
