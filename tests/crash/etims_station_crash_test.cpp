// Kills the eTIMS station's writer again and again against the loopback KRA
// and cloud ledger, in the middle of its sync passes and of its issues, then
// lets it finish. Delivering: every queued document reaches KRA, sale and
// receipt, exactly once in content (a repeat is KRA's "already there", never a
// second declaration), and none is booked as failed. Issuing: every reference
// the writer was told of is stored once, under one set of numbers the ledger
// gave it once, with no gap, and reaches KRA once. Bounded in rounds and in
// time; the kill moments come from a fixed seed, so a failure repeats.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "etims-agent/testing/station_fixture.hpp"
#include "etims-agent/testing/wire_station_fixture.hpp"
#include "killed_writer.hpp"

namespace tavoro::test_paths {
const char* etims_station_writer();
}  // namespace tavoro::test_paths

namespace tavoro::crash {
namespace {

constexpr int kDocs = 200;
constexpr int kRounds = 10;
constexpr std::uint32_t kSeed = 20'261'229;
constexpr int kMinKillDelayMs = 30;
constexpr int kMaxKillDelayMs = 150;
constexpr auto kFinishBudget = std::chrono::seconds(120);
constexpr auto kFirstAckTimeout = std::chrono::seconds(30);
constexpr std::uint64_t kIssuesPerRoundCap = 100'000;
constexpr std::uint64_t kLastIssues = 3;

class EtimsStationCrash : public etims::testing::WireStationFixture {
 protected:
  // The child's credential store: the entries this test's vault holds.
  void hand_over_vault() {
    std::ofstream out(folder.path() / "vault.tsv");
    for (const auto& [entry, text] : vault->entries) out << entry << '\t' << text << '\n';
  }

  Writer start_issue_writer(std::uint64_t first, std::uint64_t count) {
    return start_writer({test_paths::etims_station_writer(), "issue", folder.path().string(),
                         kra.base_url(), authority.ca_cert.string(), std::to_string(first),
                         std::to_string(count)});
  }

  Writer start_sync_writer() {
    return start_writer({test_paths::etims_station_writer(), "sync", folder.path().string(),
                         kra.base_url(), authority.ca_cert.string()});
  }
};

TEST_F(EtimsStationCrash, KilledSyncPassesLoseNothingAndDeclareNothingTwice) {
  for (int n = 1; n <= kDocs; ++n) {
    sql(etims::testing::insert_doc_sql(
        {.ref = "s" + std::to_string(n),
         .invc_no = n,
         .sale_body = R"({"invcNo":)" + std::to_string(n) + R"(,"itemList":[]})"}));
  }
  hand_over_vault();

  const auto delivered = [&] { return kra.records(station.tin, station.bhf_id).receipts.size(); };
  std::mt19937 kill_moments(kSeed);
  int rounds = 0;
  bool finished = false;
  // Half the documents delivered under kills leaves the last writer a pass to finish.
  for (; rounds < kRounds && !finished && delivered() < kDocs / 2; ++rounds) {
    Writer writer = start_sync_writer();
    ASSERT_GT(writer.pid, 0);
    // On a loaded machine a writer can take longer to start than the longest kill
    // delay, so the delay counts from its first delivery of the round.
    const std::size_t before = delivered();
    const auto started_by = Clock::now() + kFirstAckTimeout;
    while (delivered() == before && !writer.ended && Clock::now() < started_by) {
      drain_until(writer, Clock::now() + std::chrono::milliseconds(5), false);
    }
    const int delay_ms =
        std::uniform_int_distribution<int>(kMinKillDelayMs, kMaxKillDelayMs)(kill_moments);
    drain_until(writer, Clock::now() + std::chrono::milliseconds(delay_ms), false);
    finished = writer.ended;
    kill_writer(writer);
  }
  const std::size_t delivered_under_kills = delivered();
  EXPECT_GT(delivered_under_kills, 0u) << "no pass got anywhere before its kill";
  EXPECT_LT(delivered_under_kills, static_cast<std::size_t>(kDocs)) << "no pass was cut short";

  Writer last = start_sync_writer();
  drain_until(last, Clock::now() + kFinishBudget, false);
  const bool ended = last.ended;
  kill_writer(last);
  ASSERT_TRUE(ended) << "the last writer did not finish";
  EXPECT_EQ(last_ack(last.received), 0u) << last.received;

  for (int n = 1; n <= kDocs; ++n) {
    const auto row = etims::testing::stored_doc(agent->store(), "s" + std::to_string(n));
    EXPECT_EQ(row.state, "sent") << row.ref;
    EXPECT_EQ(row.attempts, 0) << row.ref << ": " << row.error.value_or("");
  }
  const auto held = kra.records(station.tin, station.bhf_id);
  EXPECT_EQ(held.sales.size(), static_cast<std::size_t>(kDocs));
  EXPECT_EQ(held.receipts.size(), static_cast<std::size_t>(kDocs));
  std::set<std::string> answers;
  for (const auto& request : kra.requests()) answers.insert(request.result_cd);
  for (const std::string code : {"921", "922", "955"}) {
    EXPECT_FALSE(answers.contains(code)) << code;
  }
  std::printf("%d killed rounds\n", rounds);
}

TEST_F(EtimsStationCrash, KilledIssuesIssueEachReferenceOnceWithoutGaps) {
  hand_over_vault();
  std::mt19937 kill_moments(kSeed);
  std::uint64_t next = 0;  // the references below it were all answered
  for (int round = 0; round < kRounds; ++round) {
    Writer writer = start_issue_writer(next, kIssuesPerRoundCap);
    ASSERT_GT(writer.pid, 0);
    drain_until(writer, Clock::now() + kFirstAckTimeout, true);
    const int delay_ms =
        std::uniform_int_distribution<int>(kMinKillDelayMs, kMaxKillDelayMs)(kill_moments);
    drain_until(writer, Clock::now() + std::chrono::milliseconds(delay_ms), false);
    const bool ended_by_itself = writer.ended;
    kill_writer(writer);
    ASSERT_FALSE(ended_by_itself) << writer.received;
    if (const auto acked = last_ack(writer.received)) next = *acked + 1;
  }
  Writer last = start_issue_writer(next, kLastIssues);
  drain_until(last, Clock::now() + kFinishBudget, false);
  ASSERT_TRUE(last.ended);
  kill_writer(last);
  ASSERT_EQ(last_ack(last.received), next + kLastIssues - 1) << last.received;
  const std::uint64_t issued = next + kLastIssues;

  Writer deliver = start_sync_writer();
  drain_until(deliver, Clock::now() + kFinishBudget, false);
  ASSERT_TRUE(deliver.ended);
  kill_writer(deliver);

  EXPECT_EQ(count("docs"), static_cast<std::int64_t>(issued)) << "no reference issued twice";
  std::set<std::int64_t> invoices;
  for (std::uint64_t index = 0; index < issued; ++index) {
    const auto row = etims::testing::stored_doc(agent->store(), "crash-" + std::to_string(index));
    EXPECT_EQ(row.state, "sent") << row.ref;
    invoices.insert(row.invc_no);
  }
  ASSERT_EQ(invoices.size(), issued);
  EXPECT_EQ(*invoices.rbegin() - *invoices.begin() + 1, static_cast<std::int64_t>(issued))
      << "the numbers run without a gap";
  const auto held = kra.records(station.tin, station.bhf_id);
  EXPECT_EQ(held.sales.size(), issued);
  EXPECT_EQ(held.receipts.size(), issued);
  for (const auto& request : kra.requests()) {
    EXPECT_NE(request.result_cd, "921") << "a number declared twice with other content";
  }
  const auto device_view = ledger.device(device_id);
  ASSERT_TRUE(device_view);
  EXPECT_EQ(device_view->refs.size(), issued) << "the ledger numbered each reference once";
  std::printf("%d killed rounds, %llu references issued\n", kRounds,
              static_cast<unsigned long long>(issued));
}

}  // namespace
}  // namespace tavoro::crash
