// Kills the agent store's writer in the middle of its work, again and again,
// and reopens the store after each kill: every kv write it acknowledged must be
// there with its value, nothing else but the one write in flight, and the
// request log never past its bound. Bounded in rounds and in time; the kill
// moments come from a fixed seed, so a failure repeats.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "crash_rows.hpp"
#include "etims-agent/store/agent_store.hpp"
#include "fakes/temp_dir.hpp"
#include "killed_writer.hpp"

namespace tavoro::test_paths {
const char* etims_store_writer();
}  // namespace tavoro::test_paths

namespace tavoro::crash {
namespace {

constexpr int kRounds = 12;
constexpr std::uint32_t kSeed = 20'241'229;
constexpr int kMaxKillDelayMs = 300;
constexpr auto kTotalBudget = std::chrono::seconds(60);
constexpr auto kFirstAckTimeout = std::chrono::seconds(30);
constexpr std::uint64_t kWritesPerRoundCap = 200'000;

// The crash rows of the store, each checked against the value it was written with.
std::vector<std::uint64_t> crash_rows_in(etims::AgentStore& store) {
  std::vector<std::uint64_t> found;
  auto read = store.read([&](etims::AgentConnection& connection) -> etims::AgentStatus {
    auto rows = connection.query("SELECT key, value FROM kv WHERE key GLOB 'crash.*' ORDER BY key");
    if (!rows) return std::unexpected(rows.error());
    for (const etims::SqlRow& row : *rows) {
      const auto key = row.text("key");
      const auto value = row.text("value");
      if (!key || !value) return std::unexpected(etims::EtimsAgentError::storage_error());
      const std::uint64_t index = std::stoull(key->substr(kCrashKeyPrefix.size()));
      EXPECT_EQ(*key, crash_key(index));
      EXPECT_EQ(*value, crash_value(index)) << *key;
      found.push_back(index);
    }
    return {};
  });
  EXPECT_TRUE(read);
  return found;
}

std::int64_t request_log_rows(etims::AgentStore& store) {
  std::int64_t count = -1;
  auto read = store.read([&](etims::AgentConnection& connection) -> etims::AgentStatus {
    auto rows = connection.query("SELECT COUNT(*) AS n FROM request_log");
    if (!rows) return std::unexpected(rows.error());
    auto n = rows->at(0).integer("n");
    if (!n) return std::unexpected(n.error());
    count = *n;
    return {};
  });
  EXPECT_TRUE(read);
  return count;
}

TEST(EtimsStoreCrash, EveryAcknowledgedWriteSurvivesAKill) {
  fakes::TempDir folder;
  std::mt19937 random(kSeed);
  const Clock::time_point budget_end = Clock::now() + kTotalBudget;
  std::uint64_t next_row = 0;  // rows 0 .. next_row-1 were all acknowledged
  int rounds = 0;
  for (; rounds < kRounds && Clock::now() < budget_end; ++rounds) {
    SCOPED_TRACE("round " + std::to_string(rounds));
    Writer writer = start_writer({test_paths::etims_store_writer(), folder.path().string(),
                                  std::to_string(next_row), std::to_string(kWritesPerRoundCap)});
    ASSERT_GT(writer.pid, 0);
    const int delay_ms = std::uniform_int_distribution<int>(0, kMaxKillDelayMs)(random);
    drain_until(writer, Clock::now() + kFirstAckTimeout, true);
    const bool started = writer.received.find('\n') != std::string::npos;
    if (started) drain_until(writer, Clock::now() + std::chrono::milliseconds(delay_ms), false);
    const bool ended_by_itself = writer.ended;
    kill_writer(writer);
    ASSERT_TRUE(started) << "the writer acknowledged nothing";
    ASSERT_FALSE(ended_by_itself) << "the writer stopped before it was killed";

    const std::optional<std::uint64_t> acked = last_ack(writer.received);
    auto store = etims::AgentStore::open(folder.path());
    ASSERT_TRUE(store) << etims::etims_agent_error_message(store.error());
    const std::vector<std::uint64_t> found = crash_rows_in(**store);
    if (acked) next_row = *acked + 1;
    // At most the one write in flight at the kill may have committed unacknowledged.
    ASSERT_GE(found.size(), next_row);
    ASSERT_LE(found.size(), next_row + 1);
    for (std::uint64_t row = 0; row < found.size(); ++row) ASSERT_EQ(found[row], row);
    EXPECT_LE(request_log_rows(**store), etims::kRequestLogRows);
    next_row = found.size();
  }
  EXPECT_GT(rounds, 0);
  EXPECT_GT(next_row, 0u) << "no write was ever acknowledged";
  std::printf("%d rounds, %llu acknowledged writes\n", rounds,
              static_cast<unsigned long long>(next_row));
}

}  // namespace
}  // namespace tavoro::crash
