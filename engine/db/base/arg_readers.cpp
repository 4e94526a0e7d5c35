/*
 * Turns one JSON command argument into one typed value or an error. Most of the work is done by
 * core's checked readers, which are told by a template argument what kind of value or record to
 * accept. The plain text reader and the id map reader instead test the JSON type themselves before
 * they touch the content. No state is kept between calls.
 */
#include "db/base/arg_readers.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"

namespace tavoro::db {

core::Result<std::string> require_text_value(const core::Json& argument) {
  if (!argument.is_string()) return std::unexpected(core::invalid_input("Enter a text value"));
  // get_ref throws on a JSON value of another type, so the string test above has to come first.
  return argument.get_ref<const std::string&>();
}

core::Result<std::string> parse_id_arg(const core::Json& argument) {
  return core::read_checked_value<core::as_identifier>(argument);
}

core::Result<std::string> parse_text_arg(const core::Json& argument) {
  return core::read_checked_value<core::as_text>(argument);
}

core::Result<std::optional<std::string>> parse_optional_text_arg(const core::Json& argument) {
  return core::read_checked_value<core::as_optional<core::as_text>>(argument);
}

// A present value is read as an identifier, so "" is refused here while parse_optional_text_arg
// returns it as an empty text.
core::Result<std::optional<std::string>> read_checked_text_arg(const core::Json& argument) {
  return core::read_checked_value<core::as_optional<core::as_identifier>>(argument);
}

core::Result<std::vector<std::string>> read_checked_text_list_arg(const core::Json& argument) {
  return core::read_checked_value<core::as_text_list>(argument);
}

core::Result<std::uint64_t> read_checked_int_arg(const core::Json& argument) {
  return core::read_checked_value<core::as_int<std::uint64_t>>(argument);
}

core::Result<bool> parse_command_input_bool(const core::Json& argument) {
  return core::read_checked_value<core::as_bool>(argument);
}

core::Result<std::uint32_t> read_checked_count_arg(const core::Json& argument) {
  return core::read_checked_value<core::as_int<std::uint32_t>>(argument);
}

core::Result<core::JournalDraft> read_checked_entry_draft_arg(const core::Json& argument) {
  return core::read_checked_record<core::JournalDraft>(argument);
}

core::Result<EtimsEnqueueInput> read_etims_document_input(const core::Json& argument) {
  return core::read_checked_record<EtimsEnqueueInput>(argument);
}

core::Result<EntryRange> read_from_to_input(const core::Json& argument) {
  return core::read_checked_record<EntryRange>(argument);
}

core::Result<StockExportKind> read_stock_export_kind_arg(const core::Json& argument) {
  return core::read_checked_value<as_stock_export_kind>(argument);
}

core::Result<std::map<std::string, std::string>> read_text_id_map(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(core::fields_error());
  std::map<std::string, std::string> ids;
  for (const auto& [text, id_value] : value.get_ref<const core::Json::object_t&>()) {
    // The first value that is not an identifier ends the read with its error, and the entries
    // gathered so far are dropped.
    std::string id = TAVORO_TRY(core::as_identifier(id_value));
    ids.insert_or_assign(text, std::move(id));
  }
  return ids;
}

}  // namespace tavoro::db
