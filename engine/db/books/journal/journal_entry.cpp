// Entry records: the draft read from kept JSON, the JSON of a stored entry, and
// the readers of one entry by id.
#include "db/books/journal/journal_entry.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <utility>

#include "core/arg_record.hpp"
#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "db/base/input_records.hpp"
#include "db/base/store.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/journal_rows.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// One compile-time field table per record. It has static storage, so the spans handed to
// known_members stay valid.
template <class Record>
constexpr auto kFieldsOf = record_fields(core::RecordTag<Record>{}).fields;

// The members the record knows; anything else is dropped, not refused.
Json known_members(const Json& value, std::span<const core::ErasedField> fields) {
  // A value that is no object passes through unchanged, leaving read_record to judge it.
  if (!value.is_object()) return value;
  Json kept = Json::object();
  for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
    const bool known = std::ranges::any_of(
        fields, [&name](const core::ErasedField& field) { return field.name == name; });
    if (known) kept[name] = member;
  }
  return kept;
}

// Filters the line and then its nested dims: {"accountId":"a","x":1,"dims":{"branch":"b","y":2}}
// becomes {"accountId":"a","dims":{"branch":"b"}}.
Json known_line_members(const Json& line) {
  Json kept = known_members(line, kFieldsOf<core::JournalLine>);
  if (kept.is_object() && kept.contains("dims")) {
    kept["dims"] = known_members(kept["dims"], kFieldsOf<core::Dims>);
  }
  return kept;
}

Json line_json(const core::JournalLine& line) {
  Json json = Json::object();
  json["dims"] = core::serialize_dims(line.dims);
  json["accountId"] = line.account_id;
  json["amount"] = line.amount;
  if (line.memo) json["memo"] = *line.memo;
  if (line.contact_id) json["contactId"] = *line.contact_id;
  return json;
}

}  // namespace

// Filters the draft, each line and each line's dims before read_record, so a kept draft with extra
// members still reads. Missing or malformed known members are still read_record's to refuse, and a
// "lines" that is no array reaches it untouched.
core::Result<EntryDraft> read_entry_draft(const Json& value) {
  Json kept = known_members(value, kFieldsOf<core::JournalDraft>);
  if (kept.is_object() && kept.contains("lines") && kept["lines"].is_array()) {
    for (Json& line : kept["lines"]) line = known_line_members(line);
  }
  return core::read_record<core::JournalDraft>(kept);
}

// An absent memo or contact on a line, sourceRef or reversesId is left out, while an unknown
// creator stays as a null member. Readers must allow for both forms.
Json serialize_entry(const JournalEntry& entry) {
  const EntryDraft& draft = entry.draft;
  Json lines = Json::array();
  for (const core::JournalLine& line : draft.lines) lines.push_back(line_json(line));
  Json json = Json::object();
  json["date"] = draft.date;
  json["memo"] = draft.memo;
  json["lines"] = std::move(lines);
  json["source"] = core::entry_source_word(draft.source);
  if (draft.source_ref) json["sourceRef"] = *draft.source_ref;
  if (draft.reverses_id) json["reversesId"] = *draft.reverses_id;
  json["id"] = entry.meta.id;
  json["seq"] = entry.meta.seq;
  json["claimId"] = entry.meta.claim_id;
  json["createdById"] = core::optional_json(entry.meta.created_by_id);
  json["createdByName"] = core::optional_json(entry.meta.created_by_name);
  json["createdAt"] = entry.meta.created_at;
  json["prevHash"] = entry.meta.prev_hash;
  json["hash"] = entry.hash;
  return json;
}

// The fold hands over a whole entry built from its rows, and the callback stops at the first.
// Unreadable rows fail the call; no entry at all is invalid input.
core::Result<JournalEntry> get_entry(BooksContext& books, std::string_view entry_id) {
  std::optional<JournalEntry> found;
  EntryRowFold fold(EntryRowFold::Unreadable::Fail, [&found](FoldedEntry& folded) {
    found = std::move(folded.entry);
    return core::Result<RowFlow>(RowFlow::Stop);
  });
  TAVORO_TRY(fold_entry_rows(books, kEntryRowsById, {std::string(entry_id)}, fold));
  if (!found) return std::unexpected(core::invalid_input(kEntryNotFound));
  return std::move(*found);
}

// True only when a state row exists with live=0. An id without such a row, even an unknown one,
// gives false, so this does not prove that the entry exists.
core::Result<bool> entry_is_reversed(BooksContext& books, std::string_view entry_id) {
  const SqlValue found = TAVORO_TRY(
      query_scalar(books.connection, "SELECT 1 FROM entry_state WHERE entry_id=? AND live=0",
                   {std::string(entry_id)}));
  return !std::holds_alternative<std::monostate>(found);
}

// Also a gate: the date is returned only if it passes check_lock_date, so a caller gets an error
// for an entry the lock refuses. No row means an unknown entry, while a date that is not text
// means damaged storage.
core::Result<std::string> load_entry_date(BooksContext& books, std::string_view entry_id) {
  SqlValue date = TAVORO_TRY(query_scalar(books.connection, "SELECT date FROM entries WHERE id=?",
                                          {std::string(entry_id)}));
  if (std::holds_alternative<std::monostate>(date)) {
    return std::unexpected(core::invalid_input(kEntryNotFound));
  }
  auto* text = std::get_if<std::string>(&date);
  if (text == nullptr) return std::unexpected(core::storage_error());
  TAVORO_TRY(check_lock_date(books, *text));
  return std::move(*text);
}

// One line without any of the three dimensions is enough. With two lines, one naming just a
// project and one naming nothing, the result is true; if both name a project it is false. Payroll
// entries never count, and a draft without lines gives false.
bool counts_as_untagged(const EntryDraft& draft) {
  if (draft.source == core::EntrySource::Payroll) return false;
  return std::ranges::any_of(draft.lines, [](const core::JournalLine& line) {
    return !line.dims.branch && !line.dims.department && !line.dims.project;
  });
}

}  // namespace tavoro::db
