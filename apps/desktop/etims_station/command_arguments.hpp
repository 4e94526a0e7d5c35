// Reading a command's argument record from its body: the body as a whole is
// the record, its fields the top-level keys, matched exactly; keys the record
// does not have are ignored (refused in the shared station's records, which
// the cloud books' interface sends) and null means absent. A raw body, a body that is
// not an object, a missing required field or a field of the wrong JSON kind
// ends the command with the one sentence of its family; the reader's own
// account of the fault goes nowhere. No value is trimmed, defaulted or checked
// here: that is each command's job.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "desktop/etims_station/etims_commands.hpp"
#include "etims-agent/etims.hpp"

namespace tavoro::desktop::etims {

// The eTIMS wording, or the shared station's (the cloud station commands).
enum class ArgumentWording : bool { Etims, Station };

class ArgumentRecord {
 public:
  // The body's object, or the family's INVALID_INPUT.
  static tavoro::etims::AgentResult<ArgumentRecord> read(const EtimsCommandBody& body,
                                                         ArgumentWording wording);
  // A shared station's record: the station wording, and any key but the
  // record's own makes the body unreadable.
  static tavoro::etims::AgentResult<ArgumentRecord> read_station(
      const EtimsCommandBody& body, std::initializer_list<std::string_view> keys);

  const core::Json& object() const { return *object_; }
  tavoro::etims::EtimsAgentError unreadable() const;

  tavoro::etims::AgentResult<std::string> text(std::string_view name) const;
  tavoro::etims::AgentResult<std::optional<std::string>> optional_text(std::string_view name) const;
  tavoro::etims::AgentResult<bool> boolean(std::string_view name) const;
  // A whole number (no fraction) within 64 bits.
  tavoro::etims::AgentResult<std::optional<std::int64_t>> optional_integer(
      std::string_view name) const;

 private:
  ArgumentRecord(const core::Json* object, ArgumentWording wording)
      : object_(object), wording_(wording) {}
  const core::Json* member(std::string_view name) const;  // null when absent or null

  const core::Json* object_;
  ArgumentWording wording_;
};

// The record family's reader over the object (Issue, EtimsItemInput, ...):
// the family's INVALID_INPUT when it does not read.
template <class R, class Reader>
tavoro::etims::AgentResult<R> read_argument_record(const ArgumentRecord& record, Reader reader) {
  auto read = reader(record.object());
  if (!read) return std::unexpected(record.unreadable());
  return std::move(*read);
}

}  // namespace tavoro::desktop::etims
