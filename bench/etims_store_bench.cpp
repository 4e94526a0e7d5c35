// Cost of logging one KRA exchange in the agent store once the request log is
// full (10,000 rows): the insert and the trim to the newest 10,000, in one
// immediate transaction, committed with synchronous FULL as the store runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {
namespace {

void BM_LogKraRequestAtTenThousandRows(benchmark::State& state) {
  char pattern[] = "/tmp/tavoro-etims-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = pattern;
  {
    auto store = AgentStore::open(folder);
    if (!store) {
      state.SkipWithError("the store did not open");
      return;
    }
    auto filled = (*store)->write([](AgentConnection& connection) {
      return connection.execute(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
          "INSERT INTO request_log (at, endpoint, request_hash, response_hash, http_status, "
          "result_cd, ms) SELECT i, 'saveTrnsSales', "
          "'9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08', "
          "'60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752', 200, '000', 85 "
          "FROM n");
    });
    if (!filled) state.SkipWithError("the log did not fill");
    const RequestLogEntry entry{"saveTrnsSales",
                                "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
                                "60303ae22b998861bce3b28f33eec1be758a213c86c93c076dbe9f558c11c752",
                                200,
                                "000",
                                85};
    std::int64_t at = 10'001;
    for (auto _ : state) {
      auto logged = (*store)->log_kra_request(entry, at++);
      if (!logged) state.SkipWithError("the exchange was not logged");
    }
    state.SetItemsProcessed(state.iterations());
  }
  std::error_code removed;
  std::filesystem::remove_all(folder, removed);
}
BENCHMARK(BM_LogKraRequestAtTenThousandRows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavoro::etims
