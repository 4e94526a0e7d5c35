// The eTIMS station's crash-test writer: opens the agent over the store under
// FOLDER, with the vault entries the test left in FOLDER/vault.tsv and HTTPS
// trusting only CA_FILE, KRA's sandbox at KRA_URL, then works until killed:
//   sync:  runs sync passes, acknowledging after each the number of documents
//          still queued, and ends once none is;
//   issue: after one pass (which reaches the ledger), issues the sales
//          "crash-FIRST", "crash-FIRST+1", ... (COUNT of them), acknowledging
//          each number once its receipt is answered.
//   tavoro_etims_station_writer sync FOLDER KRA_URL CA_FILE
//   tavoro_etims_station_writer issue FOLDER KRA_URL CA_FILE FIRST COUNT
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "acknowledged_writes.hpp"
#include "core/json.hpp"
#include "etims-agent/agent/curl_transport.hpp"
#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/ledger/cloud_ledger.hpp"
#include "etims-agent/station/issue_document.hpp"
#include "etims-agent/station/sync_pass.hpp"
#include "etims-agent/testing/memory_vault.hpp"

namespace {

using namespace tavoro::etims;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The entries the test put in the credential store, read once.
std::shared_ptr<testing::MemoryVault> read_vault(const std::string& file) {
  auto vault = std::make_shared<testing::MemoryVault>();
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    if (tab != std::string::npos) vault->entries[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return vault;
}

int fail(const EtimsAgentError& error) {
  const auto payload = agent_error_payload(error);
  std::fprintf(stderr, "%s: %s\n", payload.code.c_str(), payload.message.c_str());
  return kExitFailure;
}

AgentResult<std::int64_t> queued_count(AgentStore& store) {
  std::int64_t queued = 0;
  auto read = store.read([&](AgentConnection& connection) -> AgentStatus {
    auto rows = connection.query("SELECT COUNT(*) AS n FROM docs WHERE state = 'queued'");
    if (!rows) return std::unexpected(rows.error());
    auto n = rows->at(0).integer("n");
    if (!n) return std::unexpected(n.error());
    queued = *n;
    return {};
  });
  if (!read) return std::unexpected(read.error());
  return queued;
}

int sync_until_delivered(EtimsAgent& agent) {
  for (;;) {
    if (auto pass = run_agent_sync_pass(agent, agent.clock().now_ms()); !pass) {
      return fail(pass.error());
    }
    auto queued = queued_count(agent.store());
    if (!queued) return fail(queued.error());
    if (!tavoro::crash::acknowledge(static_cast<std::uint64_t>(*queued))) return kExitFailure;
    if (*queued == 0) return 0;
  }
}

Issue crash_sale(std::uint64_t index) {
  const std::string ref = "crash-" + std::to_string(index);
  Issue issue;
  issue.ref = ref;
  issue.kind = DocKind::Sale;
  issue.input = tavoro::core::RawJson(tavoro::core::parse_json(
      R"({"traderInvoiceNumber":")" + ref +
      R"(","date":"2025-03-01","paymentType":"CASH","lines":[{"name":"Tea",)"
      R"("itemClassCode":"5020110100","packagingUnit":"NT","quantityUnit":"U","taxType":"B",)"
      R"("quantity":1,"unitPrice":11600}]})"));
  return issue;
}

int issue_sales(EtimsAgent& agent, std::uint64_t first, std::uint64_t count) {
  if (auto pass = run_agent_sync_pass(agent, agent.clock().now_ms()); !pass) {
    return fail(pass.error());
  }
  for (std::uint64_t index = first; index - first < count; ++index) {
    auto receipt = station_issue(agent, crash_sale(index), std::nullopt);
    if (!receipt) return fail(receipt.error());
    if (!tavoro::crash::acknowledge(index)) return kExitFailure;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc >= 5 ? argv[1] : "";
  const bool sync = mode == "sync" && argc == 5;
  const bool issue = mode == "issue" && argc == 7;
  const auto first = issue ? tavoro::crash::read_number(argv[5]) : std::nullopt;
  const auto count = issue ? tavoro::crash::read_number(argv[6]) : std::nullopt;
  if (!sync && !(issue && first && count)) {
    std::fputs(
        "usage: tavoro_etims_station_writer sync FOLDER KRA_URL CA_FILE\n"
        "       tavoro_etims_station_writer issue FOLDER KRA_URL CA_FILE FIRST COUNT\n",
        stderr);
    return kExitUsage;
  }
  const std::string folder = argv[2];
  auto store = AgentStore::open(folder);
  if (!store) return fail(store.error());
  CurlTransportSettings settings;
  settings.test_ca_file = argv[4];
  auto transport = make_curl_transport(settings);
  if (!transport) return fail(transport.error());
  KraBaseUrls urls;
  urls.sandbox = argv[3];
  EtimsAgent agent(EtimsAgentParts{read_vault(folder + "/vault.tsv"),
                                   *transport,
                                   {},
                                   shared_system_clock(),
                                   shared_system_random(),
                                   std::move(*store),
                                   urls});
  if (sync) return sync_until_delivered(agent);
  return issue_sales(agent, *first, *count);
}
