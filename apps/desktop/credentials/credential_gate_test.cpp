/*
 * Drives the gate, the entries and the value checks against an in-memory store that counts writes
 * and can be told to fail. Most cases share the `DeviceIdentity` fixture, which gives each test
 * its own empty store and a gate over it. Injected faults also serve as probes: a call that
 * succeeds while reads are failing cannot have gone to the store. `HeldStore` adds reads that
 * block until released, so that a command can be started while the set-up job is still in flight.
 */
#include "desktop/credentials/credential_gate.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "desktop/credentials/device_identity.hpp"
#include "desktop/platform/testing/memory_credential_store.hpp"

namespace tavoro::desktop::credentials {
namespace {

using Read = DesktopResult<std::optional<std::string>>;

using platform::testing::CredentialOp;
using platform::testing::MemoryCredentialStore;

constexpr const char* kService = "ke.tavoro.desktop.test";

class DeviceIdentity : public ::testing::Test {
 protected:
  // Looks into the store past the gate, so a test can compare what was answered with what was
  // kept.
  std::optional<std::string> stored(std::string_view entry) const {
    return store_.peek(kService, std::string(entry));
  }
  // Declared before `gate_` because the gate's entries point at it: members are built in this
  // order and destroyed in reverse.
  MemoryCredentialStore store_;
  CredentialGate gate_{CredentialEntries(store_, kService)};
};

TEST_F(DeviceIdentity, FirstCallCreatesAVersion4IdAndLaterCallsAnswerIt) {
  auto id = gate_.device_identity_task();
  ASSERT_TRUE(id.has_value());
  ASSERT_EQ(id->size(), 36u);
  // In the hyphenated form the version digit follows 8 digits, a hyphen, 4 digits and a hyphen,
  // which is index 14. The variant digit comes 5 characters later, at 19, and is one of 8, 9, a or
  // b.
  EXPECT_EQ((*id)[14], '4');
  EXPECT_NE(std::string("89ab").find((*id)[19]), std::string::npos);
  EXPECT_EQ(id->find_first_not_of("0123456789abcdef-"), std::string::npos);
  EXPECT_EQ(gate_.device_identity_task(), *id);
  EXPECT_EQ(stored(kDeviceIdEntry), *id);
  // Three things agree on the id, yet there was a single write: the second call read the entry
  // instead of making another.
  EXPECT_EQ(store_.writes(), 1u);
}

TEST_F(DeviceIdentity, FreshSecretIsTwoSimpleVersion4Uuids) {
  auto secret = gate_.device_secret_task();
  ASSERT_TRUE(secret.has_value());
  ASSERT_EQ(secret->size(), 64u);
  EXPECT_EQ(secret->find_first_not_of("0123456789abcdef"), std::string::npos);
  // Without hyphens the version digit of the first UUID is at index 12, and that of the second at
  // 32 + 12 = 44.
  EXPECT_EQ((*secret)[12], '4');
  EXPECT_EQ((*secret)[44], '4');
  EXPECT_EQ(gate_.device_secret_task(), *secret);
  EXPECT_NE(gate_.device_identity_task(), *secret);
}

TEST_F(DeviceIdentity, SimultaneousFirstCallsCreateOneValue) {
  // Sized before the threads start, as each thread keeps a reference to its own element and
  // growing the vector would invalidate it.
  std::vector<std::string> answers(8);
  std::vector<std::thread> callers;
  for (auto& answer : answers) {
    callers.emplace_back([&] { answer = gate_.device_identity_task().value_or("failed"); });
  }
  for (auto& caller : callers) caller.join();
  for (const auto& answer : answers) EXPECT_EQ(answer, answers.front());
  // Equal answers alone would also come out if all eight calls gave "failed"; the single write and
  // single entry rule that out.
  EXPECT_EQ(store_.writes(), 1u);
  EXPECT_EQ(store_.size(), 1u);
}

TEST_F(DeviceIdentity, StoredValuesAreAnsweredExactlyOrRefusedAndLeftAlone) {
  struct Case {
    std::string_view entry;
    std::string value;
    bool accepted;
  };
  // Capital digits are accepted, and the answer must keep them: nothing is turned to lower case on
  // the way out.
  const std::string upper_secret(64, 'F');
  // The accepted ids have the lengths 38, 45, 32 and 36, one for each text form. Their version
  // digit is `d`, so a stored id need not be version 4. The refused ones cover the near misses: 35
  // characters, a brace that is not closed, a hyphen one place late, and a last character that is
  // not hexadecimal. The secrets test the lengths 63 and 65 around 64, and a `g` in the last
  // place.
  const Case cases[] = {
      {kDeviceIdEntry, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", true},
      {kDeviceIdEntry, "URN:UUID:6f9619ff-8b86-d011-b42d-00c04fc964ff", true},
      {kDeviceIdEntry, "6f9619ff8b86d011b42d00c04fc964ff", true},
      {kDeviceIdEntry, "6f9619ff-8b86-d011-b42d-00c04fc964ff", true},
      {kDeviceIdEntry, "", false},
      {kDeviceIdEntry, "not a uuid", false},
      {kDeviceIdEntry, "6f9619ff-8b86-d011-b42d-00c04fc964f", false},
      {kDeviceIdEntry, "{6f9619ff-8b86-d011-b42d-00c04fc964ff", false},
      {kDeviceIdEntry, "6f9619ff8-b86-d011-b42d-00c04fc964ff", false},
      {kDeviceIdEntry, "6f9619ff-8b86-d011-b42d-00c04fc964fg", false},
      {kDeviceSecretEntry, upper_secret, true},
      {kDeviceSecretEntry, std::string(63, 'a'), false},
      {kDeviceSecretEntry, std::string(65, 'a'), false},
      {kDeviceSecretEntry, std::string(63, 'a') + "g", false},
  };
  for (const auto& c : cases) {
    // `put` places the value directly and is not counted as a write, so the zero at the end speaks
    // for the gate alone.
    store_.put(kService, std::string(c.entry), c.value);
    auto answer =
        c.entry == kDeviceIdEntry ? gate_.device_identity_task() : gate_.device_secret_task();
    if (c.accepted) {
      EXPECT_EQ(answer, c.value);
    } else {
      EXPECT_EQ(answer, std::unexpected(keychain_error())) << c.value;
      EXPECT_EQ(answer, std::unexpected(keychain_error())) << "again: " << c.value;
    }
    // Checked for accepted and refused values alike, since neither outcome may change the entry.
    EXPECT_EQ(stored(c.entry), c.value) << "the entry stays as it was";
  }
  EXPECT_EQ(store_.writes(), 0u);
}

TEST_F(DeviceIdentity, AbsentIsCreatedButAFailingStoreIsKeychainUnavailable) {
  store_.inject_fault(CredentialOp::Read, std::string(kDeviceIdEntry),
                      platform::CredentialFailure::Unreachable, 1);
  EXPECT_EQ(gate_.device_identity_task(), std::unexpected(keychain_error()));
  // A read that failed must not be taken for an absent entry, or a passing fault would replace an
  // existing identity.
  EXPECT_EQ(store_.writes(), 0u);

  store_.inject_fault(CredentialOp::Write, {}, platform::CredentialFailure::Locked, 1);
  EXPECT_EQ(gate_.device_secret_task(), std::unexpected(keychain_error()));
  // Here the read found nothing and the write failed, so the value just made is dropped and not
  // answered.
  EXPECT_EQ(stored(kDeviceSecretEntry), std::nullopt);

  // The store works again: the next call makes a value and keeps it.
  auto secret = gate_.device_secret_task();
  ASSERT_TRUE(secret.has_value());
  EXPECT_EQ(stored(kDeviceSecretEntry), *secret);
}

// The set-up job's answer and the command's first call.
TEST_F(DeviceIdentity, TheFirstCallTakesTheSetUpJobsAnswerAndLaterCallsReadTheStore) {
  gate_.warm_device_identity();
  const auto made = stored(kDeviceIdEntry);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(store_.writes(), 1u);

  // A store that now refuses shows which calls go to it.
  store_.inject_fault(CredentialOp::Read, std::string(kDeviceIdEntry));
  // Succeeds although reads now fail, so the answer comes from the set-up job and not from the
  // store.
  EXPECT_EQ(gate_.device_identity_command(), *made);
  // The kept answer is used up, so this call reads the store and meets the fault.
  EXPECT_EQ(gate_.device_identity_command(), std::unexpected(keychain_error()));
  store_.clear_faults();
  EXPECT_EQ(gate_.device_identity_command(), *made);
  // Still the one write from the set-up job: neither the refused call nor the one after it made a
  // new id.
  EXPECT_EQ(store_.writes(), 1u);
}

TEST_F(DeviceIdentity, AFailedSetUpJobIsAnsweredOnceAndTheNextCallTriesAgain) {
  store_.inject_fault(CredentialOp::Read, std::string(kDeviceIdEntry),
                      platform::CredentialFailure::Locked, 1);
  gate_.warm_device_identity();
  // The single fault was spent by the set-up job, so a fresh read would have succeeded here; the
  // error is the job's own, handed over once.
  EXPECT_EQ(gate_.device_identity_command(), std::unexpected(keychain_error()));
  EXPECT_EQ(store_.writes(), 0u);

  auto id = gate_.device_identity_command();
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(stored(kDeviceIdEntry), *id);
}

TEST_F(DeviceIdentity, ASetUpJobAfterTheFirstCallLeavesTheStoreAlone) {
  // The hand-over is closed by this call, which finds no job started and creates the id itself.
  auto id = gate_.device_identity_command();
  ASSERT_TRUE(id.has_value());
  store_.inject_fault(CredentialOp::Read, std::string(kDeviceIdEntry),
                      platform::CredentialFailure::Locked, 1);
  gate_.warm_device_identity();
  // The fault is still there for the next call: the job never read.
  EXPECT_EQ(gate_.device_identity_command(), std::unexpected(keychain_error()));
  EXPECT_EQ(gate_.device_identity_command(), *id);
}

// Holds every read until opened, counting them.
class HeldStore final : public platform::CredentialStore {
 public:
  platform::CredentialResult<std::optional<std::string>> read(std::string_view service,
                                                              std::string_view entry) override {
    {
      // Announces the read first and then blocks, which lets a test wait until a caller is
      // certainly inside the store. Once `open_` is set it stays set, so later reads pass straight
      // through.
      std::unique_lock hold(mutex_);
      ++reads_;
      changed_.notify_all();
      changed_.wait(hold, [this] { return open_; });
    }
    return store_.read(service, entry);
  }
  platform::CredentialResult<void> write(std::string_view service, std::string_view entry,
                                         std::string_view secret) override {
    return store_.write(service, entry, secret);
  }
  platform::CredentialResult<void> remove(std::string_view service,
                                          std::string_view entry) override {
    return store_.remove(service, entry);
  }
  platform::CredentialResult<std::vector<std::string>> list_entries(
      std::string_view service) override {
    return store_.list_entries(service);
  }

  // Waits on the same condition variable as the blocked reads but for another condition, which is
  // why the notifications go to all waiters.
  void wait_for_reads(int count) {
    std::unique_lock hold(mutex_);
    changed_.wait(hold, [&] { return reads_ >= count; });
  }
  void open() {
    std::lock_guard hold(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int reads() {
    std::lock_guard hold(mutex_);
    return reads_;
  }
  MemoryCredentialStore store_;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int reads_ = 0;
  bool open_ = false;
};

TEST(DeviceIdentityWarm, AFirstCallDuringTheSetUpJobWaitsForItsAnswer) {
  HeldStore store;
  CredentialGate gate{CredentialEntries(store, kService)};
  std::thread job([&] { gate.warm_device_identity(); });
  // Once a read has begun, the job has already set the state to Running, so the command started
  // next cannot be the one that comes first.
  store.wait_for_reads(1);
  auto call = std::async(std::launch::async, [&] { return gate.device_identity_command(); });
  store.open();
  job.join();
  const auto id = call.get();
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(store.store_.peek(kService, std::string(kDeviceIdEntry)), *id);
  // The command may arrive before or after the job finishes; either way it takes the kept answer,
  // so the store sees one read and one write.
  EXPECT_EQ(store.reads(), 1);
  EXPECT_EQ(store.store_.writes(), 1u);
}

TEST(CredentialEntriesNaming, AnEntryNeedsAServiceAndAName) {
  MemoryCredentialStore store;
  // An empty service name is refused when the entry is opened, so the gate answers an error
  // without reaching the store.
  CredentialGate nameless(CredentialEntries(store, ""));
  EXPECT_EQ(nameless.device_identity_task(), std::unexpected(keychain_error()));
  CredentialEntries entries(store, kService);
  EXPECT_FALSE(entries.open_credential_entry("").has_value());
  // Deleting an absent entry counts as done, and reading one is a success holding nothing.
  EXPECT_TRUE(entries.delete_credential("never-written").has_value());
  EXPECT_EQ(entries.read_credential("never-written"), Read(std::nullopt));
}

TEST(DeviceIdentityValues, FreshValuesDiffer) {
  // Two failed makers would both give an empty optional and compare equal, so this also fails when
  // the random source does.
  EXPECT_NE(new_device_id(), new_device_id());
  EXPECT_NE(new_device_secret(), new_device_secret());
  EXPECT_TRUE(is_acceptable_device_id(*new_device_id()));
  EXPECT_TRUE(is_acceptable_device_secret(*new_device_secret()));
}

}  // namespace
}  // namespace tavoro::desktop::credentials
