// The eTIMS station against the loopback KRA and cloud ledger over the real
// HTTPS transport: one sync pass delivering 10,000 queued documents, the sale
// and then the receipt of each (the goal is 60 s for the whole queue).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "etims-agent/station/sync_pass.hpp"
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

class NoVault final : public Vault {
 public:
  AgentStatus vault_set(std::string_view entry, std::string_view text) override {
    entries_[std::string(entry)] = std::string(text);
    return {};
  }
  AgentResult<std::optional<SecretText>> vault_get(std::string_view entry) override {
    const auto it = entries_.find(std::string(entry));
    if (it == entries_.end()) return std::optional<SecretText>();
    return std::optional<SecretText>(SecretText(it->second));
  }
  AgentStatus vault_delete(std::string_view entry) override {
    entries_.erase(std::string(entry));
    return {};
  }

 private:
  std::map<std::string, std::string> entries_;
};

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

void BM_SyncPassDeliversTenThousandQueuedDocuments(benchmark::State& state) {
  BenchFolder authority_folder;
  BenchFolder store_folder;
  if (authority_folder.path.empty() || store_folder.path.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  testing::WireStation wire(authority_folder.path);
  auto transport = wire.transport();
  auto store = AgentStore::open(store_folder.path);
  if (!transport || !store) {
    state.SkipWithError("the transport or the store did not open");
    return;
  }
  KraBaseUrls urls;
  urls.sandbox = wire.kra.base_url();
  EtimsAgent agent(EtimsAgentParts{std::make_shared<NoVault>(),
                                   *transport,
                                   {},
                                   shared_system_clock(),
                                   shared_system_random(),
                                   std::move(*store),
                                   urls});
  if (!wire.set_up(agent) || !queue_sales(agent.store(), kQueuedDocs)) {
    state.SkipWithError("the station was not set up");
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
