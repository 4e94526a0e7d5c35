// The argument records' fields.
#include "desktop/etims_station/command_arguments.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace tavoro::desktop::etims {

namespace agent = tavoro::etims;

namespace {

// Turns a command's body into a record and hands out its fields by name, each checked for its JSON
// kind. A body passes through read first, and read_station then adds a check of the keys. The
// field readers go through member, so absent and null look alike to them, and a mismatch ends in
// unreadable() with the wording chosen at reading. The record only points at the body's JSON,
// which must outlive it.
agent::EtimsAgentError not_json(ArgumentWording wording) {
  return agent::EtimsAgentError::invalid_input(wording == ArgumentWording::Etims
                                                   ? "Send the eTIMS details as JSON."
                                                   : "Send station details as JSON.");
}

}  // namespace

agent::EtimsAgentError ArgumentRecord::unreadable() const {
  return agent::EtimsAgentError::invalid_input(wording_ == ArgumentWording::Etims
                                                   ? "Check the eTIMS details and try again."
                                                   : "Check the station request.");
}

agent::AgentResult<ArgumentRecord> ArgumentRecord::read(const EtimsCommandBody& body,
                                                        ArgumentWording wording) {
  // Tested before the pointer, because a raw body's arguments are null too and would otherwise
  // pass as an empty object.
  if (body.raw) return std::unexpected(not_json(wording));
  // A call that carried no body at all reads as an empty object; a body of
  // JSON null is no object.
  static const core::Json kNoBody = core::Json::object();
  // The empty object is static because the record keeps its address after this call returns.
  const ArgumentRecord record(body.arguments != nullptr ? body.arguments : &kNoBody, wording);
  if (!record.object_->is_object()) {
    return std::unexpected(record.unreadable());
  }
  return record;
}

agent::AgentResult<ArgumentRecord> ArgumentRecord::read_station(
    const EtimsCommandBody& body, std::initializer_list<std::string_view> keys) {
  const ArgumentRecord record = TAVORO_TRY(read(body, ArgumentWording::Station));
  for (const auto& [key, value] : record.object_->items()) {
    // The match is case-sensitive, so "Ticket" beside "ticket" is refused. A missing key is not
    // noticed here but by the later text() call.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
      return std::unexpected(record.unreadable());
    }
  }
  return record;
}

const core::Json* ArgumentRecord::member(std::string_view name) const {
  const auto found = object_->find(name);
  // The end test must come first, as the end iterator cannot be dereferenced.
  if (found == object_->end() || found->is_null()) return nullptr;
  return &*found;
}

agent::AgentResult<std::string> ArgumentRecord::text(std::string_view name) const {
  const core::Json* value = member(name);
  if (value == nullptr || !value->is_string()) return std::unexpected(unreadable());
  return value->get<std::string>();
}

agent::AgentResult<std::optional<std::string>> ArgumentRecord::optional_text(
    std::string_view name) const {
  const core::Json* value = member(name);
  if (value == nullptr) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(unreadable());
  return std::optional<std::string>(value->get<std::string>());
}

agent::AgentResult<bool> ArgumentRecord::boolean(std::string_view name) const {
  const core::Json* value = member(name);
  if (value == nullptr || !value->is_boolean()) return std::unexpected(unreadable());
  return value->get<bool>();
}

agent::AgentResult<std::optional<std::int64_t>> ArgumentRecord::optional_integer(
    std::string_view name) const {
  const core::Json* value = member(name);
  if (value == nullptr) return std::optional<std::int64_t>();
  // The JSON library counts unsigned numbers as integers too and parses non-negative literals as
  // unsigned: -5 is taken here, 10 by the next branch, and 1.5 by neither.
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    return std::optional<std::int64_t>(value->get<std::int64_t>());
  }
  // The bound is checked before the cast: 9223372036854775807 passes, while one more is refused
  // instead of wrapping to a negative number.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() <=
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::optional<std::int64_t>(static_cast<std::int64_t>(value->get<std::uint64_t>()));
  }
  return std::unexpected(unreadable());
}

}  // namespace tavoro::desktop::etims
