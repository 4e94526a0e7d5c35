// Dropping the members a nested record does not know before the record walk.
#include "db/books/rules/nested_record.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tavoro::db {

std::expected<void, core::RecordFailure> read_known_fields(const core::Json& value,
                                                           core::RecordLayout layout,
                                                           void* record) {
  // Only an object has member names to filter. An array in list form, or a value of a wrong kind,
  // goes to the walk as it is.
  if (!value.is_object()) return core::read_fields(value, layout, record);
  core::Json known = core::Json::object();
  for (auto member = value.begin(); member != value.end(); ++member) {
    const bool named = std::ranges::any_of(
        layout.fields, [&](const core::ErasedField& field) { return field.name == member.key(); });
    // For a layout naming just accountId, {"accountId":"a1","note":1} is copied as
    // {"accountId":"a1"}. A named field missing from the value stays missing.
    if (named) known[member.key()] = member.value();
  }
  return core::read_fields(known, layout, record);
}

}  // namespace tavoro::db
