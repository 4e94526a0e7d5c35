// Fixed seams for the agent's tests: a vault in memory that can be locked, a
// transport that answers from a script and keeps every request, a clock set by
// hand, and an agent over a fresh store in a temporary folder with them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent/transport.hpp"
#include "etims-agent/records/issue_records.hpp"
#include "etims-agent/store/agent_store.hpp"
#include "etims-agent/testing/build_environment.hpp"
#include "etims-agent/testing/memory_vault.hpp"
#include "etims-agent/vault/vault.hpp"
#include "fakes/temp_dir.hpp"

namespace tavoro::etims {

// Failures name the error, not its bytes.
inline void PrintTo(const EtimsAgentError& error, std::ostream* out) {
  *out << etims_agent_error_code(error) << " \"" << etims_agent_error_message(error) << '"';
}

}  // namespace tavoro::etims

namespace tavoro::etims::testing {

// The fixed clock's instant, 2025-03-01T00:00:00Z, and an hour, in milliseconds.
inline constexpr std::int64_t kFixtureNow = 1'740'787'200'000;
inline constexpr std::int64_t kHourMs = 3'600'000;

struct SentRequest {
  std::string method;
  std::string url;
  std::vector<HttpsHeader> headers;
  std::string body;
  std::chrono::milliseconds timeout{0};

  std::optional<std::string> header(std::string_view name) const {
    for (const auto& h : headers) {
      if (h.name == name) return h.value;
    }
    return std::nullopt;
  }
};

// Answers in the order scripted; with none left, a transport failure.
class ScriptedTransport final : public HttpsTransport {
 public:
  void answer(int status, std::string body) {
    answers.push_back(HttpsAnswer{status, std::move(body)});
  }
  void fail() { answers.push_back(std::unexpected(HttpsFailure{"no route"})); }

  HttpsResult https_post(std::string_view url, std::span<const HttpsHeader> headers,
                         std::string_view body, std::chrono::milliseconds timeout) override {
    return take(
        {"POST", std::string(url), {headers.begin(), headers.end()}, std::string(body), timeout});
  }
  HttpsResult https_get(std::string_view url, std::span<const HttpsHeader> headers,
                        std::chrono::milliseconds timeout) override {
    return take({"GET", std::string(url), {headers.begin(), headers.end()}, {}, timeout});
  }

  std::deque<HttpsResult> answers;
  std::vector<SentRequest> sent;

 private:
  HttpsResult take(SentRequest request) {
    sent.push_back(std::move(request));
    if (answers.empty()) return std::unexpected(HttpsFailure{"nothing scripted"});
    HttpsResult next = std::move(answers.front());
    answers.pop_front();
    return next;
  }
};

class ManualClock final : public AgentClock {
 public:
  std::int64_t now_ms() override { return now; }
  std::int64_t now = kFixtureNow;
};

class CountingRandom final : public SecureRandom {
 public:
  bool fill(std::span<std::uint8_t> out) override {
    for (auto& byte : out) byte = next++;
    return true;
  }
  std::uint8_t next = 0;
};

// A line of goods in VAT band B, as the tests' documents carry them.
inline Line band_b_line(std::string name, double quantity, std::int64_t unit_price) {
  Line line;
  line.name = std::move(name);
  line.item_class_code = "5020110100";
  line.packaging_unit = "NT";
  line.quantity_unit = "U";
  line.tax_type = "B";
  line.quantity = quantity;
  line.unit_price = unit_price;
  return line;
}

// Station keys of the bytes 00..1f (signing) and 20..3f (internal), in base32
// as KRA issues them:
//   echo -n 000102…1f | xxd -r -p | base32 -w0
//   echo -n 202122…3f | xxd -r -p | base32 -w0
inline constexpr std::string_view kSignKey =
    "AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ====";
inline constexpr std::string_view kIntrlKey =
    "EAQSEIZEEUTCOKBJFIVSYLJOF4YDCMRTGQ2TMNZYHE5DWPB5HY7Q====";

// The keys a station signs with: the two above, without a communication key.
inline StationKeys signing_keys() {
  StationKeys keys;
  keys.sign_key = SecretText(std::string(kSignKey));
  keys.intrl_key = SecretText(std::string(kIntrlKey));
  return keys;
}

// A device row as set-up leaves it, before any ledger state.
inline const std::string kInsertDevice =
    "INSERT INTO device (id, device_id, role, install_id, api_base, environment, tin, bhf_id, "
    "serial, sdc_id, mrc_no, dvc_id, taxpayer_name, branch_name, install_date, created_at) "
    "VALUES (1, 'dev-7', 'master', 'inst-1', 'https://svc.example', '" +
    build_kra_environment_text() +
    "', 'P051234567X', '00', 'SN-1', 'KRACU01', 'WIS01', 'dvc', 'Duka', 'HQ', '31052024', 5)";

class AgentFixture : public ::testing::Test {
 protected:
  AgentFixture() { reopen(nullptr); }

  // A new agent over the same folder, with this transport (the scripted one when null).
  void reopen(std::shared_ptr<HttpsTransport> over) {
    auto store = AgentStore::open(folder.path());
    EXPECT_TRUE(store);
    agent = std::make_unique<EtimsAgent>(EtimsAgentParts{vault,
                                                         over ? std::move(over) : transport,
                                                         {},
                                                         clock,
                                                         random,
                                                         store ? std::move(*store) : nullptr,
                                                         kra_urls});
  }

  void sql(std::string_view statement) {
    auto done = agent->store().write(
        [&](AgentConnection& connection) { return connection.execute(statement); });
    ASSERT_TRUE(done) << statement;
  }

  DeviceRow device() {
    auto row = agent->store().require_agent_device();
    EXPECT_TRUE(row);
    return row ? *row : DeviceRow{};
  }

  // The value under the key of the agent's key-value table; none when unset.
  std::optional<std::string> kv(std::string_view key) {
    auto value = agent->store().agent_kv_get(key);
    EXPECT_TRUE(value);
    return value ? *value : std::nullopt;
  }

  std::int64_t count(std::string_view table) {
    std::int64_t n = -1;
    auto read = agent->store().read([&](AgentConnection& connection) -> AgentStatus {
      auto rows = connection.query("SELECT COUNT(*) AS n FROM " + std::string(table));
      if (!rows) return std::unexpected(rows.error());
      n = (*rows)[0].integer("n").value_or(-1);
      return {};
    });
    EXPECT_TRUE(read);
    return n;
  }

  fakes::TempDir folder;
  std::shared_ptr<MemoryVault> vault = std::make_shared<MemoryVault>();
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<CountingRandom> random = std::make_shared<CountingRandom>();
  KraBaseUrls kra_urls;
  std::unique_ptr<EtimsAgent> agent;
};

}  // namespace tavoro::etims::testing
