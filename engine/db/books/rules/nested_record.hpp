// Records nested inside command arguments (account templates, categorisation
// rules and their conditions) ignore members they do not know, so a country
// pack may carry fields of its own; the argument records around them still
// refuse unknown members.
#pragma once

#include <expected>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

// The record walk over the members of `value` that the layout names; every
// other member is left unread. A value that is not an object (nor an array where
// the layout allows one) is refused as the walk refuses it.
std::expected<void, core::RecordFailure> read_known_fields(const core::Json& value,
                                                           core::RecordLayout layout, void* record);

// A kind for a nested record: its own member list, unknown members ignored.
template <class Record>
core::Result<Record> as_nested_record(const core::Json& value) {
  static constexpr auto kRecord = record_fields(core::RecordTag<Record>{});
  Record record{};
  if (!read_known_fields(value, core::RecordLayout{kRecord.fields, kRecord.list_form}, &record)) {
    return std::unexpected(core::fields_error());
  }
  return record;
}

}  // namespace tavoro::db
