/*
 * Builds the export's JSON from two sources: database rows and values that are already JSON. Both
 * end as KeyOrderedJson, whose objects sort members as they are inserted, so nothing here sorts
 * explicitly. `export_rows` passes each row to `row_to_json_object`, where `CellJson` picks the
 * conversion by the cell's stored type and hands texts on to `text_cell`.
 */
#include "db/hr/data_export/export_rows.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/result.hpp"

namespace tavoro::db {
namespace {

// A stored structure (data_json, changes_json) is shown as one; a text that
// would read as a number, a boolean or a quoted string stays the text it is.
KeyOrderedJson text_cell(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && (text[first] == '{' || text[first] == '[')) {
    // With exceptions turned off, malformed text comes back as a discarded value. So " [1,2]"
    // becomes an array, while "[draft] call back" fails to parse and is returned below as the
    // unchanged text.
    KeyOrderedJson parsed = KeyOrderedJson::parse(text, nullptr, false);
    if (!parsed.is_discarded()) return parsed;
  }
  return text;
}

struct CellJson {
  KeyOrderedJson operator()(std::monostate) const { return nullptr; }
  KeyOrderedJson operator()(std::int64_t value) const { return value; }
  KeyOrderedJson operator()(double value) const {
    // JSON has no way to write infinity or NaN, so such a number becomes null.
    if (!std::isfinite(value)) return nullptr;
    return value;
  }
  KeyOrderedJson operator()(const std::string& value) const { return text_cell(value); }
  KeyOrderedJson operator()(const Blob&) const { return nullptr; }
};

}  // namespace

KeyOrderedJson key_ordered(const core::Json& value) {
  switch (value.type()) {
    case core::Json::value_t::object: {
      KeyOrderedJson out = KeyOrderedJson::object();
      // The recursion sorts objects at every depth, including those inside arrays.
      for (const auto& [key, member] : value.items()) out[key] = key_ordered(member);
      return out;
    }
    case core::Json::value_t::array: {
      KeyOrderedJson out = KeyOrderedJson::array();
      for (const core::Json& item : value) out.push_back(key_ordered(item));
      return out;
    }
    case core::Json::value_t::string:
      return value.get_ref<const std::string&>();
    case core::Json::value_t::boolean:
      return value.get<bool>();
    case core::Json::value_t::number_integer:
      return value.get<std::int64_t>();
    // Kept apart from the signed case, because a value above the int64 maximum would not survive
    // the conversion.
    case core::Json::value_t::number_unsigned:
      return value.get<std::uint64_t>();
    case core::Json::value_t::number_float:
      return value.get<double>();
    case core::Json::value_t::null:
    case core::Json::value_t::binary:
    case core::Json::value_t::discarded:
      break;
  }
  return nullptr;
}

KeyOrderedJson row_to_json_object(const RowMap& row) {
  KeyOrderedJson out = KeyOrderedJson::object();
  for (const auto& [column, cell] : row) out[column] = std::visit(CellJson{}, cell);
  return out;
}

core::Result<KeyOrderedJson> export_rows(BooksContext& books, std::string_view sql,
                                         std::string_view id) {
  KeyOrderedJson rows = KeyOrderedJson::array();
  // A query without rows leaves the empty array, so the section is [] and not null; a failed query
  // returns its error and no partial rows.
  TAVORO_TRY(query_each_row(books.connection, sql, {SqlValue(std::string(id))},
                            [&](RowMap&& row) -> core::Result<RowFlow> {
                              rows.push_back(row_to_json_object(row));
                              return RowFlow::Continue;
                            }));
  return rows;
}

}  // namespace tavoro::db
