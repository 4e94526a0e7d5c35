// The shared argument readers: one value of a given type from one command
// argument, after the command input check, with every reading failure shown as
// INVALID_INPUT core::kCheckFields.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/json.hpp"
#include "db/base/input_records.hpp"

namespace tavoro::db {

// Any JSON text, with no further check (no input check either); anything else
// is INVALID_INPUT "Enter a text value".
core::Result<std::string> require_text_value(const core::Json& argument);
// Text passing core::check_identifier (1 to 256 bytes, no control character).
core::Result<std::string> parse_id_arg(const core::Json& argument);
core::Result<std::string> parse_text_arg(const core::Json& argument);
// Null is absent; anything else as parse_text_arg.
core::Result<std::optional<std::string>> parse_optional_text_arg(const core::Json& argument);
// Null is absent; anything else as parse_id_arg.
core::Result<std::optional<std::string>> read_checked_text_arg(const core::Json& argument);
core::Result<std::vector<std::string>> read_checked_text_list_arg(const core::Json& argument);
// JSON true or false after the input check; a missing argument (null), a
// number or the text "true" is the fields error, never read as false.
core::Result<bool> parse_command_input_bool(const core::Json& argument);
// A whole number from 0 to 2^64 - 1.
core::Result<std::uint64_t> read_checked_int_arg(const core::Json& argument);
// A whole number from 0 to 4,294,967,295.
core::Result<std::uint32_t> read_checked_count_arg(const core::Json& argument);
// The record EntryDraft: date, memo, lines, source, sourceRef, reversesId.
core::Result<core::JournalDraft> read_checked_entry_draft_arg(const core::Json& argument);
core::Result<EtimsEnqueueInput> read_etims_document_input(const core::Json& argument);
core::Result<EntryRange> read_from_to_input(const core::Json& argument);
// stockExportCsv's one argument, "items" or "movements"; a missing argument is
// passed as null and refused.
core::Result<StockExportKind> read_stock_export_kind_arg(const core::Json& argument);

// Texts to identifiers, in key order: an object whose every member value is an
// identifier (the payroll settings' `mappings`). Also a kind for member lists.
core::Result<std::map<std::string, std::string>> read_text_id_map(const core::Json& value);

}  // namespace tavoro::db
