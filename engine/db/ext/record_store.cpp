// The record store: reading one record with its derived row, and rebuilding
// what a record's input and standing history give (state, last action, the
// search index, its lines and links). Two devices holding the same records,
// transitions and claim standings rebuild the same rows.
#include <nlohmann/json.hpp>

#include "core/identifier.hpp"
#include "core/json_text.hpp"
#include "core/stable_id.hpp"
#include "core/unicode_text.hpp"
#include "db/ext/ext.hpp"

namespace tavoro::db {
namespace {

// Reads a JSON column that must hold an object. Text that doesn't parse and valid JSON of another
// kind, such as an array or null, both end as a storage error, so callers can use find and items
// on the result without checking its kind again.
core::Result<core::Json> xr_stored_object(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  auto tree = core::read_value_tree(text);
  if (!tree || !tree->is_object()) return std::unexpected(core::storage_error());
  return std::move(*tree);
}

// The clock is a flat object of key to stamp text. One stamp that isn't text fails the whole read
// instead of being dropped, so a caller never works with half a clock.
core::Result<std::map<std::string, std::string>> xr_stored_clock(const RowMap& row) {
  const core::Json clock = TAVORO_TRY(xr_stored_object(row, "input_clock_json"));
  std::map<std::string, std::string> stamps;
  for (const auto& [key, stamp] : clock.items()) {
    if (!stamp.is_string()) return std::unexpected(core::storage_error());
    stamps.emplace(key, stamp.get<std::string>());
  }
  return stamps;
}

// A stored dimension id is never an empty text: that would read as a branch.
core::Result<std::optional<std::string>> xr_stored_dimension(const RowMap& row,
                                                             std::string_view column) {
  std::optional<std::string> id = TAVORO_TRY(row_text(row, column));
  // An absent id is fine and passes through as nullopt; only an id that is present has to be well
  // formed.
  if (id) TAVORO_TRY(core::check_identifier(*id));
  return id;
}

struct XrReplayedRecord {
  // Stays empty when the list has no states or couldn't be loaded; the rebuild then writes NULL as
  // the state.
  std::optional<std::string> state;
  core::Json data = core::Json::object();
};

// Works out the state by walking the history from the initial state. A row counts only if its
// from_state is the state reached so far. With initial "draft" and the rows draft to sent, draft
// to void, sent to paid, the first applies, the second is passed over because the record is
// already "sent", and the third gives "paid".
core::Result<XrReplayedRecord> replay_xr_history(BooksContext& ctx, std::string_view id,
                                                 const ext::States& states) {
  XrReplayedRecord replayed;
  replayed.state = states.initial;
  // Only rows whose claim is marked lost are left out: a row without a claim, or whose claim has
  // no row or no standing here, counts as won. The order is by stamp and then by id, so equal
  // stamps still replay the same way everywhere.
  TAVORO_TRY(query_each_row(
      ctx.connection,
      "SELECT t.from_state,t.to_state,t.action,t.decision_id FROM xr_transitions t LEFT JOIN "
      "doc_claims c ON c.id=t.claim_id WHERE t.record_id=? AND COALESCE(c.standing,'won')<>'lost' "
      "ORDER BY t.hlc,t.id",
      {std::string(id)}, [&replayed](RowMap&& row) -> core::Result<RowFlow> {
        const std::string_view from = TAVORO_TRY(row_str(row, "from_state"));
        // A passed-over row leaves the data untouched too, so lastAction names the last step that
        // took effect and not the newest row.
        if (from != *replayed.state) return RowFlow::Continue;
        std::string to = TAVORO_TRY(row_string(row, "to_state"));
        const std::string action = TAVORO_TRY(row_string(row, "action"));
        const std::optional<std::string> decision = TAVORO_TRY(row_text(row, "decision_id"));
        replayed.state = std::move(to);
        replayed.data["lastAction"] = action;
        // Set again by each applied step, so a step that leads on from a discarded state clears
        // the flag.
        replayed.data["discarded"] = action == "discard";
        // Changes only when the step carries a decision; a later step without one keeps the
        // earlier answer.
        if (decision) replayed.data["autoApproved"] = decision->starts_with("auto:");
        return RowFlow::Continue;
      }));
  return replayed;
}

// The list the record belongs to; none whatever went wrong, so a record whose
// extension left this device keeps no derived rows instead of failing a write.
std::optional<ext::RecordType> xr_rebuild_list_type(BooksContext& ctx, std::string_view type) {
  auto list = load_ext_list(ctx, type);
  if (!list) return std::nullopt;
  return std::move(list->type);
}

core::Status write_xr_index_row(BooksContext& ctx, std::string_view id, const ext::Field& field,
                                const core::Json& value) {
  const std::optional<XrIndexValue> indexed = xr_index_value(field.type, value);
  // A value with no index form is simply not indexed. It doesn't fail the write, because the
  // record itself still holds it.
  if (!indexed) return {};
  // One of v_text and v_num is filled and the other is NULL, depending on the kind of value.
  TAVORO_TRY(sql_execute(
      ctx.connection, "INSERT INTO xr_index(record_id,field,v_text,v_num) VALUES(?,?,?,?)",
      {std::string(id), field.key, indexed->numeric ? SqlValue() : SqlValue(indexed->text),
       indexed->numeric ? SqlValue(indexed->number) : SqlValue()}));
  return {};
}

// Takes the field name apart from the field because a sub-field of a line is stored under a dotted
// path, not under its own key. Values that aren't text, and fields that aren't links, write
// nothing.
core::Status write_xr_link_of(BooksContext& ctx, std::string_view id, std::string_view field_name,
                              const ext::Field& field, const core::Json& value) {
  if (field.type != ext::FieldType::Link || !value.is_string()) return {};
  return insert_xr_link(ctx, id, field_name, field.to.value_or(""), value.get<std::string>());
}

core::Status write_xr_lines_of(BooksContext& ctx, std::string_view id, const ext::Field& field,
                               const core::Json& value) {
  if (field.type != ext::FieldType::Lines || !value.is_array()) return {};
  std::size_t index = 0;
  for (const core::Json& line : value) {
    const std::string position = std::to_string(index);
    const std::string line_text = TAVORO_TRY(compact_json_text(line));
    // The line id is derived from record, field and position, so every rebuild of the same input
    // gives the same ids: the second line of field "items" in record "r1" hashes "r1|items|1".
    // Moving a line therefore changes its id.
    TAVORO_TRY(sql_execute(ctx.connection,
                           "INSERT INTO xr_lines(id,record_id,idx,input_json) VALUES(?,?,?,?)",
                           {core::stable_id(std::string(id) + "|" + field.key + "|" + position),
                            std::string(id), static_cast<std::int64_t>(index), line_text}));
    // A line that isn't an object still gets its row and uses up a position, but it has no
    // sub-fields to take links from.
    if (line.is_object()) {
      for (const ext::Field& sub : field.fields) {
        const auto found = line.find(sub.key);
        if (found == line.end()) continue;
        // The path has no line position, as in "items.product". Two lines with the same target
        // give the same link values, which the insert's OR IGNORE lets pass if the table holds
        // them unique.
        TAVORO_TRY(write_xr_link_of(ctx, id, field.key + "." + sub.key, sub, *found));
      }
    }
    ++index;
  }
  return {};
}

// Goes by the list's fields and not by the input's keys, so input the list no longer defines stays
// in the record but gets no derived rows. The old rows must be gone before this runs, as it only
// inserts.
core::Status write_xr_field_rows(BooksContext& ctx, std::string_view id,
                                 const ext::RecordType& type, const core::Json& input) {
  for (const ext::Field& field : type.fields) {
    const auto found = input.find(field.key);
    if (found == input.end()) continue;
    if (field.index) TAVORO_TRY(write_xr_index_row(ctx, id, field, *found));
    TAVORO_TRY(write_xr_link_of(ctx, id, field.key, field, *found));
    TAVORO_TRY(write_xr_lines_of(ctx, id, field, *found));
  }
  return {};
}

}  // namespace

// Needs the column names of kXrRecordSelect, where d_state and d_data come from the derived row.
// One bad column fails the whole record.
core::Result<XrRecordRow> read_record_row(const RowMap& row) {
  XrRecordRow record;
  record.id = TAVORO_TRY(row_string(row, "id"));
  record.ext_id = TAVORO_TRY(row_string(row, "ext_id"));
  record.type = TAVORO_TRY(row_string(row, "type"));
  record.number = TAVORO_TRY(row_text(row, "number"));
  record.input = TAVORO_TRY(xr_stored_object(row, "input_json"));
  record.input_clock = TAVORO_TRY(xr_stored_clock(row));
  record.dims.branch = TAVORO_TRY(xr_stored_dimension(row, "branch_id"));
  record.dims.department = TAVORO_TRY(xr_stored_dimension(row, "department_id"));
  record.dims.project = TAVORO_TRY(xr_stored_dimension(row, "project_id"));
  record.created_by_id = TAVORO_TRY(row_string(row, "created_by_id"));
  record.created_by_name = TAVORO_TRY(row_string(row, "created_by_name"));
  record.created_at = TAVORO_TRY(row_string(row, "created_at"));
  const std::int64_t discarded = TAVORO_TRY(row_int(row, "discarded"));
  record.discarded = discarded != 0;
  record.state = TAVORO_TRY(row_text(row, "d_state"));
  record.data = TAVORO_TRY(xr_stored_object(row, "d_data"));
  return record;
}

// A record that isn't there is an empty result and not an error, so each caller decides: the
// rebuild has nothing to do, while get_xr_record answers "not found".
core::Result<std::optional<XrRecordRow>> load_xr_record(BooksContext& ctx, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      ctx.connection, std::string(kXrRecordSelect) + " WHERE r.id=?", {std::string(id)}));
  if (!row) return std::optional<XrRecordRow>();
  XrRecordRow record = TAVORO_TRY(read_record_row(*row));
  return std::optional<XrRecordRow>(std::move(record));
}

core::Result<XrRecordRow> get_xr_record(BooksContext& ctx, std::string_view id) {
  TAVORO_TRY(core::check_identifier(id));
  std::optional<XrRecordRow> record = TAVORO_TRY(load_xr_record(ctx, id));
  if (!record) return std::unexpected(core::not_found("Record not found"));
  return std::move(*record);
}

// A discard is recorded in one of two places: the column, set by a direct discard, or the replayed
// data, set by a "discard" step. Testing row.discarded alone would miss every record discarded
// through a step.
bool xr_record_discarded(const XrRecordRow& row) {
  const auto flag = row.data.find("discarded");
  return row.discarded || (flag != row.data.end() && flag->is_boolean() && flag->get<bool>());
}

std::optional<XrIndexValue> xr_index_value(ext::FieldType type, const core::Json& value) {
  using ext::FieldType;
  switch (type) {
    case FieldType::Text:
    case FieldType::Longtext:
      if (!value.is_string()) return std::nullopt;
      // Text is folded before it is stored, so an exact comparison matches only a term folded in
      // the same way.
      return XrIndexValue{.text = core::to_unicode_lower(
                              core::collapse_white_space(value.get_ref<const std::string&>()))};
    case FieldType::Number:
    case FieldType::Quantity:
    case FieldType::Money:
      if (!value.is_number_integer()) return std::nullopt;
      // An unsigned number above INT64_MAX, such as 9223372036854775808, would turn negative in
      // the signed column and sort wrongly, so it is left out.
      if (value.is_number_unsigned() &&
          value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
      return XrIndexValue{.numeric = true, .text = {}, .number = value.get<std::int64_t>()};
    case FieldType::Boolean:
      if (!value.is_boolean()) return std::nullopt;
      return XrIndexValue{.numeric = true, .text = {}, .number = value.get<bool>() ? 1 : 0};
    case FieldType::Date:
    case FieldType::Choice:
    case FieldType::Link:
    case FieldType::Attachment:
      if (!value.is_string()) return std::nullopt;
      // Kept exactly as stored, with no folding, unlike the text fields above.
      return XrIndexValue{.text = value.get<std::string>()};
    case FieldType::Lines:
      return std::nullopt;
  }
  return std::nullopt;
}

core::Status insert_xr_link(BooksContext& ctx, std::string_view record_id, std::string_view field,
                            std::string_view target_kind, std::string_view target_id) {
  TAVORO_TRY(sql_execute(ctx.connection,
                         "INSERT OR IGNORE INTO xr_links(record_id,field,target_kind,target_id) "
                         "VALUES(?,?,?,?)",
                         {std::string(record_id), std::string(field), std::string(target_kind),
                          std::string(target_id)}));
  return {};
}

// Rewrites all derived rows of one record from its input and history, so it can run again at no
// cost to the result. A missing record is a success that writes nothing.
core::Status rebuild_xr_derived(BooksContext& ctx, std::string_view id) {
  const std::optional<XrRecordRow> row = TAVORO_TRY(load_xr_record(ctx, id));
  if (!row) return {};
  const std::optional<ext::RecordType> type = xr_rebuild_list_type(ctx, row->type);
  XrReplayedRecord replayed;
  // Without a list or without states the replay is skipped, and the derived row gets a NULL state
  // and an empty data object.
  if (type && type->states) replayed = TAVORO_TRY(replay_xr_history(ctx, id, *type->states));
  const std::string data = TAVORO_TRY(compact_json_text(replayed.data));
  const std::string now = TAVORO_TRY(clock_now_text(ctx));
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "INSERT INTO xr_derived(record_id,state,data_json,updated_at) VALUES(?,?,?,?) ON "
      "CONFLICT(record_id) DO UPDATE SET state=excluded.state,data_json=excluded.data_json,"
      "updated_at=excluded.updated_at",
      {std::string(id), sql_optional_text(replayed.state), data, now}));
  // Cleared before the list is checked, so a record whose list can't be loaded also loses its old
  // rows. Without the clearing, a second rebuild would insert the same line ids again and keep
  // index rows for values that have changed.
  for (const char* table : {"xr_index", "xr_lines", "xr_links"}) {
    TAVORO_TRY(sql_execute(ctx.connection,
                           std::string("DELETE FROM ") + table + " WHERE record_id=?",
                           {std::string(id)}));
  }
  if (!type) return {};
  return write_xr_field_rows(ctx, id, *type, row->input);
}

}  // namespace tavoro::db
