/*
 * Returns kept text only when it parses as JSON; a missing key passes through as no value, and
 * damaged text is an error.
 */
#include "etims-agent/masterdata/kept_answers.hpp"

#include <nlohmann/json.hpp>

#include "core/json.hpp"

namespace tavoro::etims {

AgentResult<std::optional<std::string>> kept_json_text(AgentStore& store, std::string_view key) {
  auto text = TAVORO_TRY(store.agent_kv_get(key));
  if (text && core::parse_json(*text).is_discarded()) {
    return std::unexpected(EtimsAgentError::storage_error());
  }
  return text;
}

}  // namespace tavoro::etims
