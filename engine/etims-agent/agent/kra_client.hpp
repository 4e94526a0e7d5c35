// The client of KRA's eTIMS device API. One request is one POST of a compact
// JSON body with the header set KRA keys the device on (Content-Type, tin,
// bhfId, then cmcKey once the station has keys), a 30 s limit on the whole
// exchange and no retry: callers retry temporary outcomes on their own
// schedule. Every exchange is logged by hashes and figures, never by content.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/raw_json.hpp"
#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent/transport.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {

inline constexpr std::chrono::milliseconds kKraTimeout{30'000};

enum class KraEnvironment : std::uint8_t { Production, Sandbox };

std::string_view kra_environment_text(KraEnvironment environment);
// Whether this build may talk to KRA's sandbox (every build but a release).
bool development_build();
// "production", or "sandbox" in a development build; INVALID_INPUT otherwise.
AgentResult<KraEnvironment> kra_environment(std::string_view text,
                                            bool development = development_build());
// The environment's base address, "/" and the endpoint.
std::string kra_base_url(const KraBaseUrls& urls, KraEnvironment environment,
                         std::string_view endpoint);

// Exactly three digits 0 to 9: the only result codes KRA's envelope counts as given.
bool is_kra_result_code(std::string_view code);

// What the agent keeps of KRA's reply.
struct KraEnvelope {
  std::string result_cd;   // three digits
  std::string result_msg;  // trimmed; empty when absent or not text
  std::string result_dt;   // trimmed; empty when absent or not text
  core::RawJson data;      // the reply's `data` for "000"; null otherwise
};

struct KraError {
  enum class Kind : std::uint8_t {
    NoAnswer,    // no HTTP answer, or a 2xx answer without a valid resultCd
    HttpStatus,  // an answer outside 200 to 299
    Refusal,     // a 2xx answer whose resultCd is neither "000" nor "001"
  };
  Kind kind = Kind::NoAnswer;
  int status = 0;          // HttpStatus
  std::string result_cd;   // Refusal
  std::string result_msg;  // Refusal, trimmed
  bool operator==(const KraError&) const = default;
};

using KraExchange = std::expected<KraEnvelope, KraError>;

// Handed every exchange; its failure never fails the request.
using KraLogger = std::function<AgentStatus(const RequestLogEntry&)>;

struct KraIdentity {
  std::string_view tin;
  std::string_view bhf_id;
  std::optional<std::string_view> cmc_key;  // sent only when known
};

inline constexpr std::string_view kKraJson = "application/json";
// The one endpoint KRA reads as a form: selectSwVersion.
inline constexpr std::string_view kKraForm = "application/x-www-form-urlencoded";

// One POST of `body` (compact JSON text, or a form for the endpoint that takes one).
KraExchange kra_post(HttpsTransport& transport, const KraBaseUrls& urls, std::string_view endpoint,
                     const KraIdentity& identity, KraEnvironment environment, std::string_view body,
                     const KraLogger& logger, std::string_view content_type = kKraJson);

// The body with its top-level `tin` and `bhfId` set: a member already there
// keeps its place, one missing goes last. None when the body is not a JSON object.
std::optional<std::string> with_kra_identity(std::string_view body, std::string_view tin,
                                             std::string_view bhf_id);

// The agent's form of a request: the device row's identity in the headers and
// the body, its station keys' cmcKey, its environment, and the log written to
// the store with the agent's clock. Keys that cannot be read, or an environment
// refused, answer NoAnswer without sending or logging anything.
KraExchange kra_request(EtimsAgent& agent, const DeviceRow& device, std::string_view endpoint,
                        std::string_view body);

enum class KraOutcome : std::uint8_t { Accepted, SaleMissing, Temporary, Final };

struct KraSorted {
  KraOutcome outcome = KraOutcome::Accepted;
  std::optional<std::string> message;  // for Temporary and Final
  bool operator==(const KraSorted&) const = default;
};

KraSorted kra_result_message(const KraExchange& exchange);
// The envelope, or the agent error of the outcome: "001" is returned as an
// answer without records; "994" (KRA has it already) as an empty "994" envelope.
AgentResult<KraEnvelope> kra_result(KraExchange exchange);
// An exchange's log entry, held to be written in the caller's own write: the
// document whose answer it books commits it with that answer.
struct HeldKraLog {
  std::optional<RequestLogEntry> entry;  // none when nothing was sent
  std::int64_t at = 0;                   // the agent clock when the answer came
};
// `kra_request` with the log entry left in `log` instead of written at once.
KraExchange kra_request_holding_log(EtimsAgent& agent, const DeviceRow& device,
                                    std::string_view endpoint, std::string_view body,
                                    HeldKraLog& log);
// The held entry, if any, in the write on `connection` (`append_kra_log`).
void write_held_kra_log(AgentConnection& connection, const HeldKraLog& log);

AgentResult<KraEnvelope> kra_request_checked(EtimsAgent& agent, const DeviceRow& device,
                                             std::string_view endpoint, std::string_view body);

// KRA's day now: the agent's clock plus the device's server offset (0 without a
// device row), in Kenyan time.
AgentResult<std::string> kra_today(EtimsAgent& agent);

}  // namespace tavoro::etims
