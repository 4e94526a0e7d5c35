// Three engines sharing one business converge: whatever the network loses,
// repeats or holds back, and however long a device is cut off, once everyone
// is back every book holds the same synced rows, every chain verifies, every
// lost claim is undone once, and no set is applied twice. Each run is seeded;
// TAVORO_SYNC_SEED=<n> runs seed n alone, TAVORO_SYNC_SEEDS=<first>:<count> a
// range.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "db/sync/testing/convergence_run.hpp"

namespace tavoro::db::test_support {
namespace {

// The first difference between two dumps, line by line.
std::string first_difference(const std::string& left, const std::string& right) {
  std::size_t at = 0;
  while (at < left.size() && at < right.size() && left[at] == right[at]) ++at;
  const std::size_t from = left.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t start = from == std::string::npos ? 0 : from + 1;
  const auto line = [start](const std::string& text) {
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  };
  return "\n  " + line(left) + "\n  " + line(right);
}

std::string rows_or_empty(Connection& connection, std::string_view sql) {
  const auto rows = query_all_rows(connection, sql);
  if (!rows) return "cannot read: " + std::string(sql);
  std::string text;
  for (const RowMap& row : *rows) {
    for (const auto& [name, value] : row) {
      text += name + "=";
      if (const auto* word = std::get_if<std::string>(&value)) text += *word;
      if (const auto* number = std::get_if<std::int64_t>(&value)) text += std::to_string(*number);
      text += " ";
    }
    text += "; ";
  }
  return text;
}

// What a converged space holds; the first thing that breaks it, or empty.
std::string check_converged(ConvergenceRun& run) {
  auto& devices = run.devices();
  const std::string expected = synced_dump(devices[0]->books().connection);
  for (auto& device : devices) {
    Connection& connection = device->books().connection;
    const std::string dump = synced_dump(connection);
    if (dump != expected) {
      return device->node() + " holds other rows than " + devices[0]->node() + ":" +
             first_difference(expected, dump);
    }
    const auto chain = device->must("verifyChain");
    if (!chain || (*chain)["ok"] != true) return device->node() + ": the chain does not verify";
    const auto info = device->must("syncInfo");
    if (!info || (*info)["pending"] != 0) return device->node() + ": changes left unsent";
    struct Rule {
      std::string_view what;
      std::string_view sql;
    };
    static constexpr Rule kRules[] = {
        {"an entry of a lost claim not reversed",
         "SELECT e.id FROM entries e JOIN claim_losses l ON l.claim_id=e.claim_id "
         "WHERE e.source<>'conflict' AND NOT EXISTS (SELECT 1 FROM entries r WHERE "
         "r.reverses_id=e.id AND r.source='conflict')"},
        {"an entry undone twice",
         "SELECT reverses_id FROM entries WHERE source='conflict' GROUP BY reverses_id "
         "HAVING count(*)>1"},
        {"a claim still pending", "SELECT id FROM doc_claims WHERE standing='pending'"},
        {"an invoice number used twice",
         "SELECT number FROM invoices GROUP BY number HAVING count(*)>1"},
        {"an invoice renamed to keep both", "SELECT id FROM sync_conflicts WHERE kind='renamed'"},
        {"an entry that does not balance",
         "SELECT entry_id FROM entry_lines GROUP BY entry_id HAVING sum(amount)<>0"},
        {"a change another device's books refused", "SELECT tbl,error FROM sync_rejects"},
    };
    for (const Rule& rule : kRules) {
      const std::string found = rows_or_empty(connection, rule.sql);
      if (!found.empty()) return device->node() + ": " + std::string(rule.what) + ": " + found;
    }
  }
  return std::string();
}

// The seeds the suite runs, in blocks so that the test shards share them out.
constexpr std::uint64_t kSeedBlocks = 8;
constexpr std::uint64_t kSeedsPerBlock = 25;

// The environment's seeds, when it names any: [first, first + count).
std::optional<std::pair<std::uint64_t, std::uint64_t>> seeds_asked_for() {
  if (const char* one = getenv("TAVORO_SYNC_SEED"); one != nullptr && *one != '\0') {
    return std::pair{std::stoull(one), std::uint64_t{1}};
  }
  if (const char* range = getenv("TAVORO_SYNC_SEEDS"); range != nullptr && *range != '\0') {
    const std::string text(range);
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
      return std::pair{std::stoull(text.substr(0, colon)), std::stoull(text.substr(colon + 1))};
    }
  }
  return std::nullopt;
}

class SyncConvergence : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(SyncConvergence, ThreeDevicesHoldTheSameBooksWhateverTheNetworkDid) {
  const auto asked = seeds_asked_for();
  if (asked && GetParam() != 0) GTEST_SKIP() << "the seeds asked for run in the first block";
  const auto [first, count] =
      asked.value_or(std::pair{1 + GetParam() * kSeedsPerBlock, kSeedsPerBlock});
  int failures = 0;
  for (std::uint64_t seed = first; seed < first + count && failures < 3; ++seed) {
    ConvergenceRun run(seed);
    std::string failure = run.run();
    if (failure.empty()) failure = check_converged(run);
    if (getenv("TAVORO_SYNC_VERBOSE") != nullptr) {
      std::string line = "seed " + std::to_string(seed) + ": " + std::to_string(run.written) +
                         " writes, feed " + std::to_string(run.relay().head());
      for (auto& device : run.devices()) {
        line += ", " + device->node() + " pushed " + std::to_string(device->pushed) + " refused " +
                std::to_string(device->refused) + " lost " +
                rows_or_empty(device->books().connection, "SELECT count(*) AS n FROM claim_losses");
      }
      std::printf("%s\n", line.c_str());
    }
    if (!failure.empty()) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << " (TAVORO_SYNC_SEED=" << seed << "): " << failure;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyncConvergence, ::testing::Range<std::uint64_t>(0, kSeedBlocks));

}  // namespace
}  // namespace tavoro::db::test_support
