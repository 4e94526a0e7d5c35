// What keeps an answer to KRA once per reference: the first input given under
// a key of the store's kv (read back from its stored text, so a later call
// answers exactly what was kept) and the final result under another.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/records.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {

template <class R>
struct KeptInput {
  R input;
  std::string text;     // compact JSON of `input`
  bool stored = false;  // already under its key
};

// The input kept under `key`, or the given one. A kept text that does not read
// is STORAGE_ERROR.
template <class R>
AgentResult<KeptInput<R>> first_input(AgentStore& store, std::string_view key, const R& given) {
  const auto kept = TAVORO_TRY(store.agent_kv_get(key));
  KeptInput<R> first;
  first.stored = kept.has_value();
  if (!kept) {
    // Checked as given (a balance that is not a number has no JSON text), and
    // kept as its text once the checks pass.
    first.input = given;
    first.text = write_record_text(given);
    return first;
  }
  first.text = *kept;
  auto read = read_record_text<R>(first.text);
  if (!read) return std::unexpected(EtimsAgentError::storage_error());
  first.input = std::move(*read);
  return first;
}

// Writes the input under its key unless it is there already.
template <class R>
AgentStatus keep_first_input(AgentStore& store, std::string_view key, const KeptInput<R>& first) {
  if (first.stored) return {};
  return store.agent_kv_set(key, first.text);
}

// The kept text under `key` when it is JSON; STORAGE_ERROR when it is not.
AgentResult<std::optional<std::string>> kept_json_text(AgentStore& store, std::string_view key);

// The final result kept under `key`, if any; JSON that is not such a result is
// KRA_UNAVAILABLE, as for an answer that cannot be read.
template <class R>
AgentResult<std::optional<R>> kept_result(AgentStore& store, std::string_view key) {
  const auto text = TAVORO_TRY(kept_json_text(store, key));
  if (!text) return std::optional<R>();
  auto read = read_record_text<R>(*text);
  if (!read) return std::unexpected(EtimsAgentError::kra_unavailable());
  return std::optional<R>(std::move(*read));
}

}  // namespace tavoro::etims
