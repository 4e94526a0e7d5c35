// The eTIMS station against the loopback KRA and cloud ledger over the real
// HTTPS transport: issuing a 10-line sale from the leased block, sent to KRA at
// once (the goal is 200 a second), and one sync pass delivering 10,000 queued
// documents, the sale and then the receipt of each (the goal is 60 s for the
// whole queue).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"
#include "etims-agent/ledger/ledger_operations.hpp"
#include "etims-agent/ledger/ledger_state.hpp"
#include "etims-agent/station/issue_document.hpp"
#include "etims-agent/station/sync_pass.hpp"
#include "etims-agent/testing/memory_vault.hpp"
#include "etims-agent/testing/wire_station.hpp"

namespace tavoro::etims {
namespace {

constexpr int kQueuedDocs = 10'000;

// A temporary folder removed with its contents at the end of the scope.
struct BenchFolder {
  BenchFolder() {
    char pattern[] = "/tmp/tavoro-station-bench-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path = pattern;
  }
  ~BenchFolder() {
    std::error_code removed;
    if (!path.empty()) std::filesystem::remove_all(path, removed);
  }
  std::filesystem::path path;
};

// The station's agent over its own store, reaching the loopback KRA and ledger
// over the real transport; set up by each benchmark as it needs.
struct BenchStation {
  BenchFolder authority_folder;
  BenchFolder store_folder;
  std::optional<testing::WireStation> wire;
  std::optional<EtimsAgent> agent;
};

// The station, or null once the benchmark is told why it cannot run.
std::unique_ptr<BenchStation> open_bench_station(benchmark::State& state) {
  auto bench = std::make_unique<BenchStation>();
  if (bench->authority_folder.path.empty() || bench->store_folder.path.empty()) {
    state.SkipWithError("no temporary folder");
    return nullptr;
  }
  testing::WireStation& wire = bench->wire.emplace(bench->authority_folder.path);
  auto transport = wire.transport();
  auto store = AgentStore::open(bench->store_folder.path);
  if (!transport || !store) {
    state.SkipWithError("the transport or the store did not open");
    return nullptr;
  }
  KraBaseUrls urls;
  urls.sandbox = wire.kra.base_url();
  urls.production = wire.kra.base_url();
  bench->agent.emplace(EtimsAgentParts{std::make_shared<testing::MemoryVault>(),
                                       *transport,
                                       {},
                                       shared_system_clock(),
                                       shared_system_random(),
                                       std::move(*store),
                                       urls});
  return bench;
}

// What went wrong, with the agent's own code and message (the benchmark
// library copies the text).
std::string failure(std::string_view what, const EtimsAgentError& error) {
  return std::string(what) + ": " + std::string(etims_agent_error_code(error)) + " " +
         std::string(etims_agent_error_message(error));
}

// The station as set-up leaves it, on KRA's production address: a release
// build refuses the sandbox, so the benchmark points both addresses at the
// loopback KRA and measures the code a shop runs.
AgentResult<std::string> set_up_station(EtimsAgent& agent, testing::WireStation& wire) {
  const std::string device_id = TAVORO_TRY(wire.set_up(agent));
  TAVORO_TRY(agent.store().write([](AgentConnection& connection) {
    return connection.execute("UPDATE device SET environment='production'");
  }));
  return device_id;
}

// The queue: sales numbered 1 .. count, as numbering leaves them.
AgentStatus queue_sales(AgentStore& store, int count) {
  return store.write([count](AgentConnection& connection) {
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(count) +
        ") INSERT INTO docs (ref, kind, invc_no, cur_rcpt_no, tot_rcpt_no, amount_cents, "
        "tax_cents, issued_at, receipt_json, sale_body, receipt_body, state) SELECT 'b' || i, "
        "'sale', i, i, i, 11600, 1600, 1740787200000, '{}', '{\"invcNo\":' || i || "
        "',\"itemList\":[]}', '{\"invcNo\":' || i || ',\"rcptTyCd\":\"S\"}', 'queued' FROM n";
    return connection.execute(sql);
  });
}

constexpr int kIssues = 2'000;
constexpr std::int64_t kLeasedBlock = 10'000;
constexpr int kSaleLines = 10;

Issue ten_line_sale(std::int64_t number) {
  const std::string ref = "bench-" + std::to_string(number);
  std::string lines;
  for (int line = 0; line < kSaleLines; ++line) {
    if (line > 0) lines += ",";
    lines += R"({"name":"Item )" + std::to_string(line) +
             R"(","itemClassCode":"5020110100","packagingUnit":"NT","quantityUnit":"U",)"
             R"("taxType":"B","quantity":2,"unitPrice":)" +
             std::to_string(1'000 + line) + "}";
  }
  Issue issue;
  issue.ref = ref;
  issue.kind = DocKind::Sale;
  issue.input = core::RawJson(core::parse_json(R"({"traderInvoiceNumber":")" + ref +
                                               R"(","date":"2025-03-01","paymentType":"CASH",)"
                                               R"("lines":[)" +
                                               lines + "]}"));
  return issue;
}

// The station holds the lease and a block large enough for every issue, and
// the sale's items are registered, so an issue asks the ledger nothing.
AgentStatus hold_lease_and_block(EtimsAgent& agent, testing::WireStation& wire,
                                 const std::string& device_id) {
  fakes::LedgerSettings settings;
  settings.block_size = kLeasedBlock;
  wire.ledger.set_settings(device_id, settings);
  const DeviceRow device = TAVORO_TRY(agent.store().require_agent_device());
  const auto ledger = TAVORO_TRY(open_cloud_ledger(agent, device));
  const LedgerState leased = TAVORO_TRY(ledger_take_lease(*ledger, true));
  TAVORO_TRY(store_ledger_state(agent, leased, agent.clock().now_ms()));
  TAVORO_TRY(station_issue(agent, ten_line_sale(0), std::nullopt));
  return run_agent_sync_pass(agent, agent.clock().now_ms());
}

void BM_StationIssueOfATenLineSaleFromTheLease(benchmark::State& state) {
  const auto bench = open_bench_station(state);
  if (!bench) return;
  testing::WireStation& wire = *bench->wire;
  EtimsAgent& agent = *bench->agent;
  wire.kra.set_check_item_codes(true);
  auto device_id = set_up_station(agent, wire);
  if (!device_id) {
    state.SkipWithError(failure("the station was not set up", device_id.error()).c_str());
    return;
  }
  if (auto held = hold_lease_and_block(agent, wire, *device_id); !held) {
    state.SkipWithError(
        failure("the station did not take its lease and block", held.error()).c_str());
    return;
  }
  std::int64_t number = 1;
  for (auto _ : state) {
    auto receipt = station_issue(agent, ten_line_sale(number++), std::nullopt);
    if (!receipt) {
      state.SkipWithError(failure("the sale was not issued", receipt.error()).c_str());
      break;
    }
    if (receipt->delivery != "sent") {
      state.SkipWithError(("the sale was issued but not sent: " + receipt->delivery).c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StationIssueOfATenLineSaleFromTheLease)
    ->Iterations(kIssues)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_SyncPassDeliversTenThousandQueuedDocuments(benchmark::State& state) {
  const auto bench = open_bench_station(state);
  if (!bench) return;
  testing::WireStation& wire = *bench->wire;
  EtimsAgent& agent = *bench->agent;
  if (auto set_up = set_up_station(agent, wire); !set_up) {
    state.SkipWithError(failure("the station was not set up", set_up.error()).c_str());
    return;
  }
  if (auto queued = queue_sales(agent.store(), kQueuedDocs); !queued) {
    state.SkipWithError(failure("the queue was not written", queued.error()).c_str());
    return;
  }
  for (auto _ : state) {
    if (!run_agent_sync_pass(agent, agent.clock().now_ms())) state.SkipWithError("the pass failed");
  }
  const auto held = wire.kra.records(wire.station.tin, wire.station.bhf_id);
  if (held.receipts.size() != static_cast<std::size_t>(kQueuedDocs)) {
    state.SkipWithError("not every document reached KRA");
  }
  state.SetItemsProcessed(kQueuedDocs);
}
BENCHMARK(BM_SyncPassDeliversTenThousandQueuedDocuments)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tavoro::etims
