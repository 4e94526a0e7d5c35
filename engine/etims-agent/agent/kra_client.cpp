/*
 * Sends requests to KRA's device API and turns each answer into an envelope or a typed error. The
 * device-level calls all pass through one helper, which reads the device's keys from the vault,
 * checks its environment and writes its PIN and branch into the body before `kra_post` does the
 * exchange. `kra_post` reports the exchange to a logger before it judges the result, so failures
 * are logged too. The callers differ in that logger: one writes to the store at once, the other
 * holds the entry for the caller to write later on its own connection.
 */
#include "etims-agent/agent/kra_client.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/sha256.hpp"
#include "core/unicode_text.hpp"
#include "etims-agent/json/json_cursor.hpp"
#include "etims-agent/json/ordered_writer.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/time/kra_time.hpp"

#ifndef TAVORO_ETIMS_DEVELOPMENT
// A build that sets nothing counts as a development build and accepts the sandbox. One that must
// refuse it has to define this as 0.
#define TAVORO_ETIMS_DEVELOPMENT 1
#endif

namespace tavoro::etims {
namespace {

std::string hex_sha256(std::string_view bytes) {
  return core::to_hex_lower(core::sha256(bytes));
}

// The member as text when it is one, trimmed; empty otherwise.
std::string text_member(const core::Json& reply, const char* name) {
  const auto it = reply.find(name);
  return it != reply.end() && it->is_string()
             ? std::string(core::trim_ascii_blanks(it->get_ref<const std::string&>()))
             : std::string();
}

// `resultCd` when it is valid: a text trimmed, a number as its decimal text.
std::optional<std::string> result_code(const core::Json& reply) {
  // Anything but an object has no code, and the caller then treats the answer as unusable.
  if (!reply.is_object()) return std::nullopt;
  const auto it = reply.find("resultCd");
  if (it == reply.end()) return std::nullopt;
  std::string code;
  if (it->is_string()) {
    code = std::string(core::trim_ascii_blanks(it->get_ref<const std::string&>()));
  } else if (it->is_number_unsigned()) {
    code = std::to_string(it->get<std::uint64_t>());
  } else if (it->is_number_integer()) {
    code = std::to_string(it->get<std::int64_t>());
  } else {
    return std::nullopt;  // a fraction or exponent is never three digits
  }
  if (!is_kra_result_code(code)) return std::nullopt;
  return code;
}

// Measured with the steady clock and not the agent's, so a change of the system time during a
// request can't distort the duration.
std::int64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  return std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::int64_t>::max());
}

}  // namespace

bool is_kra_result_code(std::string_view code) {
  return code.size() == 3 &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view kra_environment_text(KraEnvironment environment) {
  return environment == KraEnvironment::Production ? "production" : "sandbox";
}

bool development_build() {
  return TAVORO_ETIMS_DEVELOPMENT != 0;
}

// The text must match exactly, including case. The sandbox gets its own message outside
// development builds, so it isn't mistaken for a misspelt environment.
AgentResult<KraEnvironment> kra_environment(std::string_view text, bool development) {
  if (text == "production") return KraEnvironment::Production;
  if (text == "sandbox") {
    if (development) return KraEnvironment::Sandbox;
    return std::unexpected(
        EtimsAgentError::invalid_input("KRA's sandbox is only available in development builds."));
  }
  return std::unexpected(EtimsAgentError::invalid_input("Unknown eTIMS environment."));
}

std::string kra_base_url(const KraBaseUrls& urls, KraEnvironment environment,
                         std::string_view endpoint) {
  const std::string& base =
      environment == KraEnvironment::Production ? urls.production : urls.sandbox;
  // The slash is added here, so a base address must not end in one.
  return base + "/" + std::string(endpoint);
}

// Sends `body` as it is; identity goes only into the headers, and a caller that needs it in the
// body adds it first. No answer, or one without a valid result code, gives the default `KraError`.
// A bad HTTP status and a refusal by KRA are told apart by `kind`.
KraExchange kra_post(HttpsTransport& transport, const KraBaseUrls& urls, std::string_view endpoint,
                     const KraIdentity& identity, KraEnvironment environment, std::string_view body,
                     const KraLogger& logger, std::string_view content_type) {
  std::vector<HttpsHeader> headers{{"Content-Type", std::string(content_type)},
                                   {"tin", std::string(identity.tin)},
                                   {"bhfId", std::string(identity.bhf_id)}};
  // Must stay the last header added: the wipe after the request finds the key through
  // `headers.back()`.
  if (identity.cmc_key) headers.push_back({"cmcKey", std::string(*identity.cmc_key)});
  const std::string url = kra_base_url(urls, environment, endpoint);

  const auto start = std::chrono::steady_clock::now();
  HttpsResult answer = transport.https_post(url, headers, body, kKraTimeout);
  const std::int64_t ms = elapsed_ms(start);
  // The header holding the key goes before anything else can keep it.
  if (identity.cmc_key) {
    std::string& key = headers.back().value;
    // Writing through a volatile pointer keeps the compiler from dropping the writes as unused.
    // The loop runs to the capacity, not the size, to cover the string's whole buffer.
    volatile char* bytes = key.data();
    for (std::size_t i = 0; i < key.capacity(); ++i) bytes[i] = 0;
  }

  core::Json reply;
  std::optional<std::string> code;
  if (answer) {
    // Malformed JSON comes back as a discarded value and not as an exception, so `code` stays
    // empty and the exchange is still logged.
    reply = core::parse_json(answer->body);
    if (!reply.is_discarded()) code = result_code(reply);
  }

  if (logger) {
    // Bodies are logged only as hashes. Without an answer the response hash, status and code stay
    // empty.
    RequestLogEntry entry{
        std::string(endpoint), hex_sha256(body), std::nullopt, std::nullopt, code, ms};
    if (answer) {
      entry.response_hash = hex_sha256(answer->body);
      entry.http_status = answer->status;
    }
    (void)logger(entry);  // the log never fails a request
  }

  if (!answer) return std::unexpected(KraError{});
  // The status is judged before the code: a 500 whose body holds a valid 901 is reported as an
  // HTTP failure, not as a refusal.
  if (answer->status < 200 || answer->status > 299) {
    return std::unexpected(KraError{KraError::Kind::HttpStatus, answer->status, {}, {}});
  }
  if (!code) return std::unexpected(KraError{});
  // Both "000" and "001" count as success, but only "000" passes on `data`; after "001" the
  // envelope's data is empty.
  if (*code != "000" && *code != "001") {
    return std::unexpected(
        KraError{KraError::Kind::Refusal, answer->status, *code, text_member(reply, "resultMsg")});
  }
  KraEnvelope envelope{*code, text_member(reply, "resultMsg"), text_member(reply, "resultDt"), {}};
  if (*code == "000") {
    if (auto data = reply.find("data"); data != reply.end()) {
      envelope.data = core::RawJson(std::move(*data));
    }
  }
  return envelope;
}

// Rewrites the top-level object so it names this device. Other values are copied byte for byte, so
// a number like 1.50 keeps its form. With PIN P1 and branch 00, `{"tin":"X","a":1.50}` becomes
// `{"tin":"P1","a":1.50,"bhfId":"00"}`: a member already there is replaced in its place, a missing
// one is added at the end. Returns nothing if the body isn't a single valid object.
std::optional<std::string> with_kra_identity(std::string_view body, std::string_view tin,
                                             std::string_view bhf_id) {
  JsonCursor in(body, kMaxRecordDepth);
  if (!in.enter() || !in.expect('{')) return std::nullopt;
  std::string out = "{";
  bool had_tin = false, had_bhf = false;
  auto member = [&out](std::string_view name) {
    // `out` starts as a lone brace, so a longer text means a member came before and a comma is
    // due.
    if (out.size() > 1) out += ',';
    append_json_string(out, name);
    out += ':';
  };
  if (!in.take('}')) {
    do {
      std::string name;
      std::string_view raw;
      if (!in.read_string(name) || !in.expect(':') || !in.skip_value(&raw)) return std::nullopt;
      member(name);
      if (name == "tin") {
        append_json_string(out, tin);
        had_tin = true;
      } else if (name == "bhfId") {
        append_json_string(out, bhf_id);
        had_bhf = true;
      } else {
        out.append(raw);
      }
    } while (in.take(','));
    if (!in.expect('}')) return std::nullopt;
  }
  in.leave();
  // Rejects text after the closing brace, which would otherwise be dropped without notice.
  if (!in.at_end()) return std::nullopt;
  if (!had_tin) {
    member("tin");
    append_json_string(out, tin);
  }
  if (!had_bhf) {
    member("bhfId");
    append_json_string(out, bhf_id);
  }
  out += '}';
  return out;
}

namespace {

KraExchange kra_request_logged(EtimsAgent& agent, const DeviceRow& device,
                               std::string_view endpoint, std::string_view body,
                               const KraLogger& logger) {
  // `keys` has to outlive the call below, because the identity holds only a view of the key.
  auto keys = etims_vault_keys(agent.vault(), device.device_id);
  auto environment = kra_environment(device.environment);
  auto identified = with_kra_identity(body, device.tin, device.bhf_id);
  // These failures come before the exchange, so the logger isn't called and no log entry is made.
  if (!keys || !environment || !identified) return std::unexpected(KraError{});
  return kra_post(agent.transport(), agent.kra_urls(), endpoint,
                  KraIdentity{device.tin, device.bhf_id, keys->cmc_key.view()}, *environment,
                  *identified, logger);
}

}  // namespace

KraExchange kra_request(EtimsAgent& agent, const DeviceRow& device, std::string_view endpoint,
                        std::string_view body) {
  const KraLogger logger = [&agent](const RequestLogEntry& entry) {
    return agent.store().log_kra_request(entry, agent.clock().now_ms());
  };
  return kra_request_logged(agent, device, endpoint, body, logger);
}

KraExchange kra_request_holding_log(EtimsAgent& agent, const DeviceRow& device,
                                    std::string_view endpoint, std::string_view body,
                                    HeldKraLog& log) {
  // Clears what an earlier call left. If the request is never sent, `log.entry` stays empty and
  // `write_held_kra_log` writes nothing.
  log = HeldKraLog{};
  const KraLogger logger = [&agent, &log](const RequestLogEntry& entry) -> AgentStatus {
    log.entry = entry;
    // Takes the time when the exchange ends, so the entry keeps it however late it is written.
    log.at = agent.clock().now_ms();
    return {};
  };
  return kra_request_logged(agent, device, endpoint, body, logger);
}

void write_held_kra_log(AgentConnection& connection, const HeldKraLog& log) {
  if (log.entry) append_kra_log(connection, *log.entry, log.at);
}

AgentResult<KraEnvelope> kra_request_checked(EtimsAgent& agent, const DeviceRow& device,
                                             std::string_view endpoint, std::string_view body) {
  return kra_result(kra_request(agent, device, endpoint, body));
}

AgentResult<std::string> kra_today(EtimsAgent& agent) {
  auto device = agent.store().load_agent_device();
  if (!device) return std::unexpected(std::move(device).error());
  // Without a device there is no known offset and the agent's clock is used alone. With an offset
  // of 60'000 ms, 20:59:30 UTC counts as 21:00:30, which is already the next day in Nairobi.
  const std::int64_t offset = *device ? (*device)->server_offset_ms : 0;
  return format_kra_day(agent.clock().now_ms() + offset);
}

}  // namespace tavoro::etims
