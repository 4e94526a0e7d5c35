// An agent set up as a station for the tests of delivering and issuing: the
// device row with a stored ledger state, its station keys and install token in
// the vault, and a transport that answers each KRA endpoint or ledger path from
// its own script (KRA accepts and the ledger is unreachable unless told
// otherwise), keeping every request in order.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "etims-agent/ledger/ledger_state.hpp"
#include "etims-agent/records/ledger_records.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/testing/agent_fixture.hpp"
#include "etims-agent/testing/build_environment.hpp"
#include "etims-agent/vault/vault.hpp"

namespace tavoro::etims::testing {

inline std::string kra_envelope(std::string_view code) {
  return R"({"resultCd":")" + std::string(code) +
         R"(","resultMsg":"said","resultDt":"20250301030000","data":null})";
}

// Routes by the URL's part after ".../etims-api/" or ".../api/etims/ledger/".
class RoutedTransport final : public HttpsTransport {
 public:
  void answer(const std::string& route, int status, std::string body, int times = 1) {
    for (int i = 0; i < times; ++i) scripts[route].push_back(HttpsAnswer{status, body});
  }
  void kra(const std::string& endpoint, std::string_view code, int times = 1) {
    answer(endpoint, 200, kra_envelope(code), times);
  }
  void fail(const std::string& route, int times = 1) {
    for (int i = 0; i < times; ++i) {
      scripts[route].push_back(std::unexpected(HttpsFailure{"no route"}));
    }
  }
  // Answered to every request of the route once its script is spent.
  void always(const std::string& route, int status, std::string body) {
    standing[route] = HttpsAnswer{status, std::move(body)};
  }

  HttpsResult https_post(std::string_view url, std::span<const HttpsHeader> headers,
                         std::string_view body, std::chrono::milliseconds timeout) override {
    const std::string route = route_of(url);
    sent.push_back(
        {"POST", std::string(url), {headers.begin(), headers.end()}, std::string(body), timeout});
    routes.push_back(route);
    if (on_post) on_post(route);
    if (auto& script = scripts[route]; !script.empty()) {
      HttpsResult next = std::move(script.front());
      script.pop_front();
      return next;
    }
    if (const auto it = standing.find(route); it != standing.end()) return it->second;
    if (is_kra(url)) return HttpsAnswer{200, kra_envelope("000")};
    return std::unexpected(HttpsFailure{"nothing scripted"});
  }
  HttpsResult https_get(std::string_view url, std::span<const HttpsHeader>,
                        std::chrono::milliseconds) override {
    routes.push_back(route_of(url));
    return std::unexpected(HttpsFailure{"nothing scripted"});
  }

  std::vector<std::string> routes_to_kra() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      if (is_kra(sent[i].url)) out.push_back(routes[i]);
    }
    return out;
  }
  // The body of the last request to the route; empty when there was none.
  std::string last_body(std::string_view route) const {
    for (std::size_t i = routes.size(); i-- > 0;) {
      if (routes[i] == route) return sent[i].body;
    }
    return {};
  }
  std::size_t count(std::string_view route) const {
    std::size_t n = 0;
    for (const auto& r : routes)
      if (r == route) ++n;
    return n;
  }

  // Called with the route of each POST before it is answered.
  std::function<void(const std::string&)> on_post;
  std::map<std::string, std::deque<HttpsResult>> scripts;
  std::map<std::string, HttpsAnswer> standing;
  std::vector<SentRequest> sent;
  std::vector<std::string> routes;

 private:
  static bool is_kra(std::string_view url) { return url.find("/etims-api/") != url.npos; }
  static std::string route_of(std::string_view url) {
    for (std::string_view root :
         {std::string_view("/etims-api/"), std::string_view("/api/etims/ledger/")}) {
      if (const auto at = url.find(root); at != url.npos) {
        return std::string(url.substr(at + root.size()));
      }
    }
    return std::string(url);
  }
};

inline LedgerState station_ledger_state() {
  LedgerState state;
  state.device_id = "dev-7";
  state.role = "master";
  state.install_id = "inst-1";
  state.environment = build_kra_environment_text();
  state.tin = "P051234567X";
  state.bhf_id = "00";
  state.serial = "SN-1";
  state.sdc_id = "KRACU01";
  state.mrc_no = "WIS01";
  state.install_date = "31052024";
  state.settings = Settings{"1.0.0", 10, 20'000'000, 60, 50};
  return state;
}

// The `docs` row of the reference, which the test expects to be there.
inline DocRow stored_doc(AgentStore& store, std::string_view ref) {
  DocRow out;
  auto read = store.read([&](AgentConnection& connection) -> AgentStatus {
    const std::array<SqlValue, 1> params{std::string(ref)};
    auto rows = connection.query("SELECT * FROM docs WHERE ref = ?1", params);
    if (!rows) return std::unexpected(rows.error());
    if (rows->size() != 1) return std::unexpected(EtimsAgentError::storage_error());
    auto row = read_doc_row((*rows)[0]);
    if (!row) return std::unexpected(row.error());
    out = std::move(*row);
    return {};
  });
  EXPECT_TRUE(read) << ref;
  return out;
}

class StationFixture : public AgentFixture {
 protected:
  StationFixture() {
    reopen(routed);
    routed->always("zreport/days", 200, R"({"days":[]})");
    sql(kInsertDevice);
    store_state(station_ledger_state());
    const StationKeys keys{SecretText("CMCKEY"), SecretText("SIGNKEY"), SecretText("INTRLKEY"), 1};
    EXPECT_TRUE(vault->vault_set(device_keys_entry("dev-7"), write_vault_keys(keys).view()));
    EXPECT_TRUE(vault->vault_set(install_token_entry("dev-7"), "token-1"));
  }

  void store_state(const LedgerState& state) {
    const std::string text = write_record_text(state);
    auto stored = update_device_row(agent->store(), StoreStateChange{text, 1});
    ASSERT_TRUE(stored);
  }

  DocRow stored(std::string_view ref) { return stored_doc(agent->store(), ref); }

  std::shared_ptr<RoutedTransport> routed = std::make_shared<RoutedTransport>();
};

}  // namespace tavoro::etims::testing

namespace tavoro::etims::testing {

// A stored document as numbering leaves it, with small stand-in KRA bodies.
struct QueuedDoc {
  std::string ref;
  std::int64_t invc_no = 1;
  std::string kind = "sale";
  std::string state = "queued";
  bool sale_sent = false;
  std::int64_t attempts = 0;
  std::optional<std::int64_t> next_attempt_at = std::nullopt;
  std::optional<std::string> block_id = std::nullopt;
  std::int64_t refusals = 0;  // of the attempts, those KRA answered
  std::int64_t amount_cents = 11'600;
  std::string sale_body = {};  // empty: {"invcNo":n}
};

inline std::string insert_doc_sql(const QueuedDoc& doc) {
  const std::string n = std::to_string(doc.invc_no);
  const std::string sale = doc.sale_body.empty() ? R"({"invcNo":)" + n + "}" : doc.sale_body;
  return "INSERT INTO docs (ref, kind, original_ref, invc_no, cur_rcpt_no, tot_rcpt_no, "
         "amount_cents, tax_cents, issued_at, receipt_json, sale_body, receipt_body, sale_sent, "
         "state, attempts, next_attempt_at, error, block_id, settled, refusals) VALUES ('" +
         doc.ref + "', '" + doc.kind + "', NULL, " + n + ", " + n + ", " + n + ", " +
         std::to_string(doc.amount_cents) + ", 1600, 1740787200000, '{}', '" + sale +
         R"(', '{"invcNo":)" + n + R"(,"rcpt":true}', )" + (doc.sale_sent ? "1" : "0") + ", '" +
         doc.state + "', " + std::to_string(doc.attempts) + ", " +
         (doc.next_attempt_at ? std::to_string(*doc.next_attempt_at) : "NULL") + ", NULL, " +
         (doc.block_id ? "'" + *doc.block_id + "', 0" : "NULL, 1") + ", " +
         std::to_string(doc.refusals) + ")";
}

}  // namespace tavoro::etims::testing
