// Creating extension records and changing their values: the checks before the
// write (list, access, state, fields, values, dimensions), the number drawn for
// a numbered list, the per-field clocks that let two devices merge their edits,
// and the unique values each live record claims. The unique check and the
// number draw run inside the write, where a second writer cannot slip between.
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "core/canonical_json.hpp"
#include "core/identifier.hpp"
#include "core/stable_id.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/base/audit.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/sync/sync_state.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/ext/ext.hpp"
#include "db/ext/record_internals.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditExtRecordCreated{"ext.record.created", kAuditOpen};
const AuditAction kAuditExtRecordUpdated{"ext.record.updated", kAuditOpen};

constexpr std::string_view kXrMaskedPrefix = "\u2022\u2022\u2022";
// The limit is looser than the 26 characters of a ULID: a short id such as "o1" also meets the
// length and character test below.
constexpr std::size_t kXrMaxRecordIdBytes = 64;
// Names a caller may not send among the fields. check_xr_input refuses them before it looks at the
// list's own fields, so they stay refused even if a list declares a field of that name.
constexpr std::string_view kXrKeptKeys[] = {"id", "number", "state", "type", "dims"};

bool is_masked_xr_value(const core::Json& value) {
  return value.is_string() && value.get_ref<const std::string&>().starts_with(kXrMaskedPrefix);
}

core::Status check_xr_record_id(std::string_view id) {
  TAVORO_TRY(core::check_identifier(id));
  const bool ulid_like = id.size() <= kXrMaxRecordIdBytes && std::ranges::all_of(id, [](char c) {
                           return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '-';
                         });
  if (!ulid_like) return std::unexpected(core::invalid_input("Use a ULID for the record id"));
  return {};
}

// Returns a pointer into the object itself, so it holds only until that member is changed or
// erased. A value that is no object gives null, the same as a missing key.
const core::Json* xr_input_member(const core::Json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A masked identity value sent back stands for the stored one, also line by
// line for the identity sub-fields of a lines field.
core::Json xr_unmasked(const ext::Field& field, const core::Json& sent, const core::Json* stored) {
  // With nothing stored to stand for, a masked value becomes null, which check_xr_input reads as
  // "no value" rather than storing the bullets.
  if (field.field_class == ext::FieldClass::Identity && is_masked_xr_value(sent))
    return stored ? *stored : core::Json(nullptr);
  if (field.type != ext::FieldType::Lines || !sent.is_array()) return sent;
  core::Json lines = sent;
  // Lines are paired by position: a masked value in the second line sent takes the value of the
  // second stored line, and a line past the end of the stored ones gets null. Sub-fields that are
  // not masked stay as sent.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].is_object()) continue;
    const core::Json* stored_line =
        stored && stored->is_array() && i < stored->size() ? &(*stored)[i] : nullptr;
    for (const ext::Field& sub : field.fields) {
      const auto value = lines[i].find(sub.key);
      if (value == lines[i].end()) continue;
      const core::Json* stored_value = stored_line && stored_line->is_object()
                                           ? xr_input_member(*stored_line, sub.key)
                                           : nullptr;
      *value = xr_unmasked(sub, *value, stored_value);
    }
  }
  return lines;
}

// The id comes from the extension, list, field and normal text alone, without the record. Two
// records with the same value therefore reach the same id, which is how check_xr_unique finds the
// holder and how the insert in write_xr_unique meets a conflict.
std::string xr_unique_claim_id(std::string_view ext_id, std::string_view type,
                               std::string_view field, std::string_view norm) {
  return core::stable_id(std::string(ext_id) + "|" + std::string(type) + "|" + std::string(field) +
                         "|" + std::string(norm));
}

// The stamp is the time, a fresh id and the record's state, joined by bars, as in
// "2024-03-01T10:00:00.000Z|<id>|draft". The id keeps two stamps of the same instant apart, and
// the state tells a peer in which state the edit was made. A record without a state leaves the
// last part empty, but its bar stays.
core::Result<std::string> xr_clock_stamp(BooksContext& ctx,
                                         const std::optional<std::string>& state) {
  const std::string now = TAVORO_TRY(clock_now_text(ctx));
  const std::string fresh = TAVORO_TRY(new_id(ctx));
  return now + "|" + fresh + "|" + state.value_or("");
}

core::Result<std::string> xr_clock_text(const std::map<std::string, std::string>& clocks) {
  core::Json object = core::Json::object();
  for (const auto& [key, stamp] : clocks) object[key] = stamp;
  return core::journal_canonical_json(object);
}

// The counter key of this device: each series keeps its own numbers.
core::Result<std::string> xr_counter_key(BooksContext& ctx, std::string_view type,
                                         std::string& series) {
  // Without sync state, or with an empty series, the key is "xr_seq:" and the type. With series B
  // it ends in ":B". The series is also handed back through the parameter, because the number's
  // text needs the same one.
  const std::optional<SyncState> sync = TAVORO_TRY(read_sync_state(ctx));
  series = sync ? sync->series : std::string();
  std::string key = "xr_seq:" + std::string(type);
  if (!series.empty()) key += ":" + series;
  return key;
}

// A counter not stored yet reads as 0, so the first number drawn is 1.
core::Result<std::uint32_t> xr_stored_counter(BooksContext& ctx, std::string_view key) {
  const std::optional<std::string> text = TAVORO_TRY(get_meta_value(ctx, key));
  if (!text) return 0;
  // Ten digits are enough for the largest 32-bit value, 4294967295, and few enough that stoull can
  // neither throw nor overflow. A ten-digit text such as 9999999999 still gets past this test and
  // is caught by the range check after it.
  if (text->empty() || text->size() > 10 || !std::ranges::all_of(*text, is_ascii_digit))
    return std::unexpected(core::invalid_database());
  const std::uint64_t value = std::stoull(*text);
  if (value > UINT32_MAX) return std::unexpected(core::invalid_database());
  return static_cast<std::uint32_t>(value);
}

// Prefix ORD, series B and count 1 give "ORD-B-0001"; without a series it is "ORD-0001". Four
// digits is a minimum width, so 12345 gives "ORD-12345" uncut.
std::string xr_record_number(std::string_view prefix, std::string_view series,
                             std::uint32_t count) {
  std::string digits = std::to_string(count);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  std::string number = std::string(prefix) + "-";
  if (!series.empty()) number += std::string(series) + "-";
  return number + digits;
}

// The next number no record of the type holds yet; the counter moves past it.
core::Result<std::string> draw_xr_record_number(BooksContext& ctx, const ext::RecordType& type) {
  std::string series;
  const std::string key = TAVORO_TRY(xr_counter_key(ctx, type.type, series));
  std::uint32_t counter = TAVORO_TRY(xr_stored_counter(ctx, key));
  while (true) {
    // Tested before the increment, so the counter ends in an error instead of wrapping to 0 and
    // walking through the old numbers again.
    if (counter == UINT32_MAX) return std::unexpected(core::storage_error());
    ++counter;
    std::string number = xr_record_number(type.numbering->prefix, series, counter);
    // The counter can lag behind the numbers already in the table, so each candidate is looked up
    // first. With the counter at 3 and 0004 taken, the loop goes on to 0005. The query does not
    // look at the discarded flag, so a discarded record's number counts as taken too.
    const std::optional<RowMap> taken = TAVORO_TRY(query_first_row(
        ctx.connection, "SELECT 1 FROM xr_records WHERE type=? AND number=?", {type.type, number}));
    if (taken) continue;
    // Stored once, when a free number is found, and with that number rather than the one after it,
    // since the next draw adds one before use.
    TAVORO_TRY(set_meta_value(ctx, key, std::to_string(counter)));
    return number;
  }
}

core::Json xr_audit_detail(const XrRecordRow& row) {
  return core::Json{{"type", row.type}, {"id", row.id}, {"number", optional_text_json(row.number)}};
}

}  // namespace

// Texts that differ only in case or in runs of white space compare as equal: "Mombasa  Road" and
// "MOMBASA ROAD" both become "mombasa road". Other values compare by their JSON text. Stored
// claims hold this form, so a change to it would leave them unmatched.
std::string xr_unique_norm(const core::Json& value) {
  if (value.is_string())
    return core::to_unicode_lower(core::collapse_white_space(value.get_ref<const std::string&>()));
  return value.dump();
}

// Extensions as a whole must be on, then this one. Both questions are answered from the same
// reading of the module switches.
core::Status require_ext_on(BooksContext& ctx, std::string_view ext_id) {
  const ModuleSwitchState modules = TAVORO_TRY(read_module_switch_state(ctx));
  TAVORO_TRY(feature_enabled(modules, "extensions", [&ctx, &modules](std::string_view id) {
    return extension_feature_enabled(ctx, id, modules);
  }));
  return extension_feature_enabled(ctx, ext_id, modules);
}

namespace {

// A system field is filled only by a step of a workflow run of the list's own
// extension, which acts as that extension's part.
bool written_by_own_workflow(const BooksContext& ctx, const ext::RecordType& type) {
  // Without a session actor no extension can be shown to be acting, so the answer is no.
  if (!ctx.session_actor) return false;
  const core::ActorVia& via = ctx.session_actor->via;
  return via.kind == core::ActorViaKind::Extension && via.extension_id == ext_id_of_type(type.type);
}

}  // namespace

// Lays the sent fields over the stored ones and returns the whole resulting input with the keys
// that really changed. A key not sent keeps its stored value and a key sent as null is removed.
// Nothing is written here; the callers pass the result to create_xr_record or write_xr_update.
core::Result<XrMergedInput> check_xr_input(BooksContext& ctx, const ext::RecordType& type,
                                           const core::Json& stored, const core::Json& sent) {
  XrMergedInput merged{stored.is_object() ? stored : core::Json::object(), {}};
  std::vector<std::string> keys;
  for (const auto& [key, value] : sent.items()) keys.push_back(key);
  // Sorted keys make the first error reported, and the order of the changed list, independent of
  // the order the caller sent them in.
  std::ranges::sort(keys);
  for (const std::string& key : keys) {
    if (std::ranges::find(kXrKeptKeys, key) != std::end(kXrKeptKeys))
      return std::unexpected(core::invalid_input(key + " is kept by Tavoro"));
    const auto field = std::ranges::find(type.fields, key, &ext::Field::key);
    if (field == type.fields.end())
      return std::unexpected(core::invalid_input(key + " is not a detail of this list"));
    if (field->system && !written_by_own_workflow(ctx, type))
      return std::unexpected(core::system_field_write());
    // This points into merged.input, so the comparison with it must come before the assignment or
    // erase further down.
    const core::Json* before = xr_input_member(merged.input, key);
    const core::Json value = xr_unmasked(*field, *sent.find(key), before);
    std::optional<core::Json> after;
    // A null skips the value check and leaves this empty, which means the field is to be cleared.
    if (!value.is_null()) after = TAVORO_TRY(check_xr_field_values(ctx, *field, value, false));
    // The checked value is compared, not the sent one, so a different spelling that the check
    // turns into the stored value is no change. Clearing a field that holds nothing is no change
    // either. Such fields get no new clock, which would otherwise let an edit that changed nothing
    // compete with a peer's real one.
    const bool same = after ? before != nullptr && *before == *after : before == nullptr;
    if (same) continue;
    if (after) {
      merged.input[key] = std::move(*after);
    } else {
      merged.input.erase(key);
    }
    merged.changed.push_back(key);
  }
  // Tested on the merged input, so an update need not send required fields again, but clearing one
  // fails here. System fields are exempt because a person entering the record cannot fill them.
  for (const ext::Field& field : type.fields) {
    if (field.required && !field.system && !merged.input.contains(field.key))
      return std::unexpected(
          core::invalid_input(field.label.value_or(field.key) + ": this detail is required"));
  }
  return merged;
}

// Starts from the stored dimensions and replaces just the ones sent. The outcome is checked even
// when nothing was sent, so stored ids are tested again at each update.
core::Result<core::Dims> check_xr_dims(BooksContext& ctx, const ext::RecordType& type,
                                       const std::optional<core::Dims>& sent,
                                       const core::Dims& stored) {
  core::Dims dims = stored;
  const ext::Dims modes = type.dims.value_or(ext::Dims{});
  if (sent) {
    const auto take = [](const std::optional<std::string>& given, ext::DimMode mode,
                         std::optional<std::string>& kept) -> core::Status {
      // A dimension left out means "keep the stored one", so it passes even where the list does
      // not keep that dimension.
      if (!given) return {};
      if (mode != ext::DimMode::Header)
        return std::unexpected(
            core::invalid_input("This list does not keep that branch, department or project"));
      kept = given;
      return {};
    };
    TAVORO_TRY(take(sent->branch, modes.branch, dims.branch));
    TAVORO_TRY(take(sent->department, modes.department, dims.department));
    TAVORO_TRY(take(sent->project, modes.project, dims.project));
  }
  // A list with the branch in its header takes whatever dimensions the resolver returns, which
  // need not equal the ones passed in. Other lists have their ids checked and keep them unchanged.
  if (modes.branch == ext::DimMode::Header) return resolve_document_dimensions(ctx, dims);
  TAVORO_TRY(check_dimension_ids(ctx, dims));
  return dims;
}

// Reads the claims but writes none, so it must run in the same write as the write_xr_unique that
// follows it. Fields without a value claim nothing, and any number of records may leave a unique
// field empty.
core::Status check_xr_unique(BooksContext& ctx, const XrList& list, std::string_view record_id,
                             const core::Json& input) {
  for (const ext::Field& field : list.type.fields) {
    const core::Json* value = field.unique ? xr_input_member(input, field.key) : nullptr;
    if (value == nullptr) continue;
    const std::string claim = xr_unique_claim_id(list.installed.ext_id, list.type.type, field.key,
                                                 xr_unique_norm(*value));
    // The join leaves out claims of discarded records, so their values can be used again;
    // write_xr_unique then moves the old claim row to the new record.
    const std::optional<RowMap> holder = TAVORO_TRY(query_first_row(
        ctx.connection,
        "SELECT u.record_id FROM xr_unique u JOIN xr_records r ON r.id=u.record_id WHERE u.id=? "
        "AND r.discarded=0",
        {claim}));
    if (!holder) continue;
    const std::string_view held_by = TAVORO_TRY(row_str(*holder, "record_id"));
    // A record meeting its own claim is the normal case of an update that leaves the value alone.
    if (held_by != record_id)
      return std::unexpected(core::invalid_input(field.label.value_or(field.key) +
                                                 ": another record already uses this"));
  }
  return {};
}

// Brings the record's claims in line with its input in two passes: first the claims its values no
// longer match go, then the present values are claimed. Changing a reference from "A-2" to "B-2"
// deletes "a-2" and inserts "b-2".
core::Status write_xr_unique(BooksContext& ctx, const XrList& list, std::string_view record_id,
                             const core::Json& input) {
  const std::vector<RowMap> held = TAVORO_TRY(
      query_all_rows(ctx.connection, "SELECT id,field,value_norm FROM xr_unique WHERE record_id=?",
                     {std::string(record_id)}));
  for (const RowMap& row : held) {
    const std::string field = TAVORO_TRY(row_string(row, "field"));
    const std::string norm = TAVORO_TRY(row_string(row, "value_norm"));
    const core::Json* value = xr_input_member(input, field);
    // Compared in normal form, so an edit of case or spacing alone keeps the row it has.
    if (value != nullptr && xr_unique_norm(*value) == norm) continue;
    const std::string id = TAVORO_TRY(row_string(row, "id"));
    TAVORO_TRY(sql_execute(ctx.connection, "DELETE FROM xr_unique WHERE id=?", {id}));
  }
  for (const ext::Field& field : list.type.fields) {
    const core::Json* value = field.unique ? xr_input_member(input, field.key) : nullptr;
    if (value == nullptr) continue;
    const std::string norm = xr_unique_norm(*value);
    // On a conflict the claim passes to this record without asking who held it. Callers must
    // therefore have ruled out another live holder first, through check_xr_unique or the count in
    // claim_list_unique_values.
    TAVORO_TRY(sql_execute(
        ctx.connection,
        "INSERT INTO xr_unique(id,ext_id,type,field,value_norm,record_id) VALUES(?,?,?,?,?,?) ON "
        "CONFLICT(id) DO UPDATE SET record_id=excluded.record_id",
        {xr_unique_claim_id(list.installed.ext_id, list.type.type, field.key, norm),
         list.installed.ext_id, list.type.type, field.key, norm, std::string(record_id)}));
  }
  return {};
}

// One list's live records under its fields as they now stand: a field that
// became unique claims the values its records already hold, and two records
// holding one value keep the change from standing, named so a person can
// make them differ first.
core::Status claim_list_unique_values(BooksContext& ctx, const XrList& list) {
  const bool any_unique = std::ranges::any_of(list.type.fields, &ext::Field::unique);
  if (!any_unique) return {};
  // Row order decides which record counts as the first holder, and so whose spelling the error
  // message shows.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      ctx.connection,
      std::string(kXrRecordSelect) + " WHERE r.type=? AND r.discarded=0 ORDER BY r.rowid",
      {list.type.type}));
  std::vector<XrRecordRow> records;
  for (const RowMap& row : rows) {
    XrRecordRow record = TAVORO_TRY(read_record_row(row));
    records.push_back(std::move(record));
  }
  for (const ext::Field& field : list.type.fields) {
    if (!field.unique) continue;
    // By the value's normal text: how many hold it, and as the first wrote it.
    std::map<std::string, std::pair<std::size_t, std::string>> holders;
    std::vector<std::string> shared;
    for (const XrRecordRow& record : records) {
      const core::Json* value = xr_input_member(record.input, field.key);
      if (value == nullptr) continue;
      // A new entry starts with a count of 0, which is how the first holder is recognised.
      auto& [held, first] = holders[xr_unique_norm(*value)];
      if (held == 0) first = value->is_string() ? value->get<std::string>() : value->dump();
      // Equal to 2, not at least 2, so a value held by five records is named once. The records
      // "A-1", "a-1" and "A-1" give the single name "A-1".
      if (++held == 2) shared.push_back(first);
    }
    if (shared.empty()) continue;
    std::string named;
    for (const std::string& value : shared) named += (named.empty() ? "" : ", ") + value;
    return std::unexpected(core::invalid_input(field.label.value_or(field.key) +
                                               ": more than one record already uses " + named +
                                               ". Make them differ before this update."));
  }
  // Claims are written after all unique fields have passed, because the upsert would otherwise
  // hand a shared value to the last record holding it without an error.
  for (const XrRecordRow& record : records)
    TAVORO_TRY(write_xr_unique(ctx, list, record.id, record.input));
  return {};
}

// An extension that is not installed has no lists to claim for and counts as success. Otherwise
// the first list with a shared value ends the work with its error.
core::Status claim_ext_unique_values(BooksContext& ctx, std::string_view ext_id) {
  const std::optional<InstalledExtension> installed = TAVORO_TRY(load_ext_install(ctx, ext_id));
  if (!installed) return {};
  for (const ext::RecordType& type : installed->manifest.records) {
    const XrList list{.installed = *installed, .type = type};
    TAVORO_TRY(claim_list_unique_values(ctx, list));
  }
  return {};
}

core::Status claim_xr_record(BooksContext& ctx, std::string_view id, std::string_view action) {
  std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::ExtensionRecord, id));
  return claim_documents(ctx, {std::move(key)}, action, core::Json::object());
}

// The id is checked before a write is opened; everything that depends on stored data runs inside
// it, so the answers still hold when create_xr_record inserts the row. The record is read back
// once the write has succeeded.
core::Result<XrRecord> check_xr_create(BooksContext& ctx, const XrCreateInput& input) {
  TAVORO_TRY(check_xr_record_id(input.id));
  TAVORO_TRY(write_transaction(ctx, [&input](BooksContext& inner) -> core::Status {
    const XrList list = TAVORO_TRY(load_ext_list(inner, input.type));
    TAVORO_TRY(require_ext_on(inner, list.installed.ext_id));
    TAVORO_TRY(require_ext_access(inner, list.installed, "xrCreate", list.type.permissions.edit));
    const core::Actor actor = acting_actor(inner);
    const std::optional<XrRecordRow> existing = TAVORO_TRY(load_xr_record(inner, input.id));
    // This makes a retry harmless: it draws no second number and starts no second workflow run.
    // The fields sent are not compared, so a retry with other values also gets the stored record
    // back unchanged. The same id from another creator, or for another list, is a conflict.
    if (existing) {
      // The same creator sending the same create again gets the record as it is.
      if (existing->type == list.type.type && existing->created_by_id == actor.id) return {};
      return std::unexpected(
          core::change_conflict("This record id is already used by another record."));
    }
    const XrMergedInput merged =
        TAVORO_TRY(check_xr_input(inner, list.type, core::Json::object(), input.fields));
    // The sent values are examined, not the merged ones, because with nothing stored a masked
    // identity value has already turned into null there and would just look absent.
    for (const auto& [key, value] : input.fields.items()) {
      if (is_masked_xr_value(value))
        return std::unexpected(core::invalid_input("Enter the full value"));
    }
    const core::Dims dims = TAVORO_TRY(check_xr_dims(inner, list.type, input.dims, core::Dims{}));
    return create_xr_record(inner, list, input.id, merged.input, dims, actor);
  }));
  return read_xr_type_access(ctx, input.id);
}

// Expects to run inside a write, with input and dimensions already checked. The row, its claims
// and its derived rows are written in that order, then the audit entry, and the workflow triggers
// start last so that they find a complete record.
core::Status create_xr_record(BooksContext& ctx, const XrList& list, std::string_view id,
                              const core::Json& input, const core::Dims& dims,
                              const core::Actor& actor) {
  TAVORO_TRY(claim_xr_record(ctx, id, "xr.create"));
  // Comes before the number draw, so a duplicate value is refused before the counter is touched.
  TAVORO_TRY(check_xr_unique(ctx, list, id, input));
  std::optional<std::string> number;
  if (list.type.numbering) number = TAVORO_TRY(draw_xr_record_number(ctx, list.type));
  // The initial state goes into the clock stamp alone; the insert below has no state column for
  // it.
  const std::optional<std::string> initial =
      list.type.states ? std::optional(list.type.states->initial) : std::nullopt;
  // One stamp serves all fields, since they were entered together. Fields without a value get no
  // clock.
  const std::string stamp = TAVORO_TRY(xr_clock_stamp(ctx, initial));
  std::map<std::string, std::string> clocks;
  for (const auto& [key, value] : input.items()) clocks.emplace(key, stamp);
  // One text for one record on every device: the apply of a peer's fields
  // writes them in the same order (members sorted).
  const std::string input_text = TAVORO_TRY(core::journal_canonical_json(input));
  const std::string clocks_text = TAVORO_TRY(xr_clock_text(clocks));
  const std::string now = TAVORO_TRY(clock_now_text(ctx));
  TAVORO_TRY(sql_execute(
      ctx.connection,
      "INSERT INTO xr_records(id,ext_id,type,number,input_json,input_clock_json,branch_id,"
      "department_id,project_id,created_by_id,created_by_name,created_at,discarded) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,0)",
      {std::string(id), list.installed.ext_id, list.type.type, sql_optional_text(number),
       input_text, clocks_text, sql_optional_text(dims.branch), sql_optional_text(dims.department),
       sql_optional_text(dims.project), actor.id, actor.name, now}));
  TAVORO_TRY(write_xr_unique(ctx, list, id, input));
  TAVORO_TRY(rebuild_xr_derived(ctx, id));
  // Holds just the members the audit detail and the trigger event read; the rest of the row stays
  // unset.
  XrRecordRow row;
  row.id = std::string(id);
  row.type = list.type.type;
  row.number = number;
  TAVORO_TRY(write_audit_log(ctx, kAuditExtRecordCreated, xr_audit_detail(row)));
  return start_xr_trigger_runs(ctx, XrRecordEvent{XrEventKind::Created, row.id, row.type, {}});
}

// Rewrites the whole input text, yet moves the clocks of the changed keys alone. Like
// create_xr_record it needs an open write and checked input, and it keeps the same order of steps.
core::Status write_xr_update(BooksContext& ctx, const XrList& list, const XrRecordRow& row,
                             const XrMergedInput& merged, const core::Dims& dims) {
  TAVORO_TRY(claim_xr_record(ctx, row.id, "xr.update"));
  TAVORO_TRY(check_xr_unique(ctx, list, row.id, merged.input));
  // Carries the state the record is in as it is edited, which a peer uses to judge whether the
  // edit was allowed.
  const std::string stamp = TAVORO_TRY(xr_clock_stamp(ctx, row.state));
  // Starting from the stored clocks keeps the older stamps of untouched details. If one device
  // changes the amount and another the reference, each has a newer stamp for its own detail, and
  // both edits survive the merge.
  std::map<std::string, std::string> clocks = row.input_clock;
  // A cleared field is in this list too, so it keeps a clock although the input no longer has the
  // key; the removal can then be told from a field that was never filled. A change of dimensions
  // alone moves no clock.
  for (const std::string& key : merged.changed) clocks[key] = stamp;
  const std::string input_text = TAVORO_TRY(core::journal_canonical_json(merged.input));
  const std::string clocks_text = TAVORO_TRY(xr_clock_text(clocks));
  TAVORO_TRY(
      sql_execute(ctx.connection,
                  "UPDATE xr_records SET input_json=?,input_clock_json=?,branch_id=?,"
                  "department_id=?,project_id=? WHERE id=?",
                  {input_text, clocks_text, sql_optional_text(dims.branch),
                   sql_optional_text(dims.department), sql_optional_text(dims.project), row.id}));
  TAVORO_TRY(write_xr_unique(ctx, list, row.id, merged.input));
  TAVORO_TRY(rebuild_xr_derived(ctx, row.id));
  core::Json detail = xr_audit_detail(row);
  // The audit entry names the changed fields without their values.
  detail["fields"] = merged.changed;
  TAVORO_TRY(write_audit_log(ctx, kAuditExtRecordUpdated, detail));
  return start_xr_trigger_runs(
      ctx, XrRecordEvent{XrEventKind::Updated, row.id, row.type, merged.changed});
}

namespace {

// One ordinary or unknown key is enough for a no. A yes does not grant the right to write:
// check_xr_input still refuses system fields unless the extension's own workflow is acting.
bool only_system_fields(const ext::RecordType& type, const core::Json& sent) {
  if (!sent.is_object()) return false;
  for (const auto& [key, value] : sent.items()) {
    const auto field = std::ranges::find(type.fields, key, &ext::Field::key);
    if (field == type.fields.end() || !field->system) return false;
  }
  return true;
}

}  // namespace

// The record is loaded first because its type decides which list, extension and permissions apply.
// All of it is read inside the write, so the stored input that the sent fields are merged into
// cannot change before the update.
core::Result<XrRecord> check_xr_update(BooksContext& ctx, const XrUpdateInput& input) {
  TAVORO_TRY(write_transaction(ctx, [&input](BooksContext& inner) -> core::Status {
    const XrRecordRow row = TAVORO_TRY(get_xr_record(inner, input.id));
    const XrList list = TAVORO_TRY(load_ext_list(inner, row.type));
    TAVORO_TRY(require_ext_on(inner, list.installed.ext_id));
    TAVORO_TRY(require_ext_access(inner, list.installed, "xrUpdate", list.type.permissions.edit));
    if (xr_record_discarded(row))
      return std::unexpected(
          ext_refusal(ExtRefusalCode::TransitionRefused, "This record was discarded."));
    // Outside the editable states only system fields change, which a
    // workflow step may fill whatever the record's state.
    const auto& states = list.type.states;
    // Lists without states, and records without one, have no such limit and are open to edits as
    // long as they are not discarded.
    if (states && row.state &&
        std::ranges::find(states->editable_in, *row.state) == states->editable_in.end() &&
        !only_system_fields(list.type, input.fields))
      return std::unexpected(ext_refusal(ExtRefusalCode::TransitionRefused,
                                         "This record can't be edited in its current state."));
    const XrMergedInput merged =
        TAVORO_TRY(check_xr_input(inner, list.type, row.input, input.fields));
    const core::Dims dims = TAVORO_TRY(check_xr_dims(inner, list.type, input.dims, row.dims));
    // An update that changes nothing ends here as a success, with no new stamps, no audit entry
    // and no workflow run.
    if (merged.changed.empty() && dims == row.dims) return {};
    return write_xr_update(inner, list, row, merged, dims);
  }));
  return read_xr_type_access(ctx, input.id);
}

}  // namespace tavoro::db
