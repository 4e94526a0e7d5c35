// Shift templates (shift types to the planner): named times, break, colour and
// label a shift copies when planned from one. Archived, never deleted.
#include <nlohmann/json.hpp>

#include "core/optional_json.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/approval_services.hpp"
#include "db/base/audit.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/hr/shifts/shift_store.hpp"
#include "db/hr/shifts/shifts.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditHrShiftTemplateSaved{"hr.shift_template.saved", kAuditOpen};
const AuditAction kAuditHrShiftTemplateArchived{"hr.shift_template.archived", kAuditOpen};

constexpr std::size_t kMaxTemplateName = 60;
constexpr std::size_t kMaxLabel = 6;

// A restricted caller keeps to templates of their own branch value exactly.
core::Status check_template_branch(const BranchScope& scope,
                                   const std::optional<std::string>& branch_id) {
  // Compares the optional values themselves. A caller held to branch A is refused a template of
  // branch B and also one without a branch, though list_shift_templates does show them the latter.
  if (!scope.every_branch && scope.branch != branch_id) {
    return std::unexpected(core::branch_forbidden());
  }
  return {};
}

// No branch is allowed and means a template that isn't tied to one. The kind is part of the query,
// so the id of some other kind of dimension is refused just like an unknown id.
core::Status check_branch_exists(BooksContext& books, const std::optional<std::string>& branch_id) {
  if (!branch_id) return {};
  const SqlValue found =
      TAVORO_TRY(query_scalar(books.connection, "SELECT 1 FROM dimensions WHERE id=? AND kind=?",
                              {SqlValue(*branch_id), SqlValue(std::string("branch"))}));
  if (std::holds_alternative<std::monostate>(found)) {
    return std::unexpected(core::invalid_input("Choose a branch"));
  }
  return {};
}

// The checks of a save in their order; the stored times of the input.
struct CheckedTemplate {
  // Name and label are held here trimmed, and the times as minutes. Break, overnight flag, colour
  // and branch need no conversion and are taken from the input when the row is written.
  std::string name;
  std::string label;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// Runs inside the write of save_shift_template, because the branch and the stored template must
// not change between the check and the insert. The checks that need no query come first, and the
// first failure is the one the caller sees.
core::Result<CheckedTemplate> check_template_input(BooksContext& books,
                                                   const ShiftTemplateInput& input,
                                                   const BranchScope& scope) {
  TAVORO_TRY(check_required_text(input.name, kMaxTemplateName, "Name the shift, such as Morning"));
  CheckedTemplate checked;
  checked.name = std::string(core::trim_ascii_blanks(input.name));
  checked.label = std::string(core::trim_ascii_blanks(input.label));
  TAVORO_TRY(check_text_limit(checked.label, kMaxLabel));
  checked.start = TAVORO_TRY(parse_time_of_day(input.start));
  checked.end = TAVORO_TRY(parse_time_of_day(input.end));
  // Called for its checks, with the result dropped. The paid minutes are not stored but worked out
  // again whenever a row is read.
  TAVORO_TRY(paid_minutes(checked.start, checked.end, input.break_minutes, input.overnight));
  TAVORO_TRY(check_template_branch(scope, input.branch_id));
  TAVORO_TRY(check_branch_exists(books, input.branch_id));
  // The branch the template has now is checked as well as the one it is to get, so a restricted
  // caller can't take over another branch's template by saving it with their own. The load also
  // refuses an unknown id, so a save with an id never creates a row.
  if (input.id) {
    const ShiftTemplate stored = TAVORO_TRY(load_shift_template(books, *input.id));
    TAVORO_TRY(check_template_branch(scope, stored.branch_id));
  }
  return checked;
}

// Runs the step as one write, then reads the template back, so the caller gets the stored row and
// not the input. The id has to be known beforehand, which is why save_shift_template makes a new
// one before the write starts.
core::Result<ShiftTemplate> write_in_transaction(
    BooksContext& books, std::string_view id,
    const std::function<core::Status(BooksContext&)>& step) {
  TAVORO_TRY(write_transaction(books, step));
  return load_shift_template(books, id);
}

}  // namespace

core::Result<ShiftTemplate> read_shift_template_row(const RowMap& row) {
  ShiftTemplate read;
  read.id = TAVORO_TRY(row_string(row, "id"));
  read.name = TAVORO_TRY(row_string(row, "name"));
  read.start_minute = TAVORO_TRY(stored_minute(row, "start_minute"));
  read.end_minute = TAVORO_TRY(stored_minute(row, "end_minute"));
  read.break_minutes = TAVORO_TRY(stored_minute(row, "break_minutes"));
  read.overnight = TAVORO_TRY(stored_flag(row, "overnight"));
  read.colour = TAVORO_TRY(stored_colour(row));
  read.label = TAVORO_TRY(row_string(row, "label"));
  read.branch_id = TAVORO_TRY(row_text(row, "branch_id"));
  read.archived = TAVORO_TRY(stored_flag(row, "archived"));
  // Derived on each read, so it can't drift from the stored times and break. A row whose times no
  // longer pass paid_minutes can't be read at all.
  read.paid_minutes = TAVORO_TRY(
      paid_minutes(read.start_minute, read.end_minute, read.break_minutes, read.overnight));
  return read;
}

// Archived templates are found as well. Whether one may be used is up to the caller, as in
// planned_template.
core::Result<ShiftTemplate> load_shift_template(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM shift_templates WHERE id=?", {SqlValue(std::string(id))}));
  if (!row) return std::unexpected(core::not_found("Shift type not found"));
  return read_shift_template_row(*row);
}

// Archived templates come last, since 0 sorts before 1, then the order is by start time and by
// name without regard to case. The id settles ties, so the order is the same on each call.
core::Result<std::vector<ShiftTemplate>> list_shift_templates(BooksContext& books,
                                                              const BranchScope& scope) {
  std::vector<ShiftTemplate> templates;
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT * FROM shift_templates ORDER BY archived,start_minute,name COLLATE NOCASE,id", {},
      [&](RowMap&& row) -> core::Result<RowFlow> {
        ShiftTemplate read = TAVORO_TRY(read_shift_template_row(row));
        // A template without a branch is shown to any caller. The others are filtered here after
        // reading, so a damaged row of another branch still fails the list.
        if (!read.branch_id || scope_holds_branch(scope, read.branch_id)) {
          templates.push_back(std::move(read));
        }
        return RowFlow::Continue;
      }));
  return templates;
}

core::Result<ShiftTemplate> save_shift_template(BooksContext& books,
                                                const ShiftTemplateInput& input,
                                                const BranchScope& scope) {
  // A given id means a change and no id means a new template; the insert below handles both
  // through its conflict clause.
  std::string id;
  if (input.id) {
    id = *input.id;
  } else {
    id = TAVORO_TRY(new_id(books));
  }
  // The branch of the stored type is checked inside the write, so a type moved
  // to another branch meanwhile is never saved over from outside it.
  return write_in_transaction(books, id, [&](BooksContext& inner) -> core::Status {
    const CheckedTemplate checked = TAVORO_TRY(check_template_input(inner, input, scope));
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    // A new row starts with archived at 0. The update list leaves out archived and created_at, so
    // saving changes to an archived template doesn't bring it back and its creation time stays.
    TAVORO_TRY(sql_execute(
        inner.connection,
        "INSERT INTO shift_templates(id,name,start_minute,end_minute,break_minutes,overnight,"
        "colour,label,branch_id,archived,created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,?,0,?,?) "
        "ON CONFLICT(id) DO UPDATE SET name=excluded.name,start_minute=excluded.start_minute,"
        "end_minute=excluded.end_minute,break_minutes=excluded.break_minutes,"
        "overnight=excluded.overnight,colour=excluded.colour,label=excluded.label,"
        "branch_id=excluded.branch_id,updated_at=excluded.updated_at",
        {SqlValue(id), SqlValue(checked.name), SqlValue(std::int64_t{checked.start}),
         SqlValue(std::int64_t{checked.end}), SqlValue(std::int64_t{input.break_minutes}),
         SqlValue(std::int64_t{input.overnight ? 1 : 0}),
         SqlValue(std::string(shift_colour_word(input.colour))), SqlValue(checked.label),
         sql_optional_text(input.branch_id), SqlValue(now), SqlValue(now)}));
    // The audit entry belongs to the same step as the row, so a failure to write it makes the
    // whole save fail.
    return write_audit_log(inner, kAuditHrShiftTemplateSaved, {{"id", id}, {"name", checked.name}});
  });
}

// Sets a flag and keeps the row, so shifts that name this template still find it. Archiving one
// that is already archived is not an error: it gets a new update time and another audit entry.
core::Result<ShiftTemplate> archive_shift_template(BooksContext& books, std::string_view id,
                                                   const BranchScope& scope) {
  return write_in_transaction(books, id, [&](BooksContext& inner) -> core::Status {
    // Loaded inside the write, so the branch check sees the template as it is at that moment. An
    // unknown id ends here as not found, before the update could pass without touching a row.
    const ShiftTemplate stored = TAVORO_TRY(load_shift_template(inner, id));
    TAVORO_TRY(check_template_branch(scope, stored.branch_id));
    const std::string now = TAVORO_TRY(clock_now_text(inner));
    TAVORO_TRY(sql_execute(inner.connection,
                           "UPDATE shift_templates SET archived=1,updated_at=? WHERE id=?",
                           {SqlValue(now), SqlValue(stored.id)}));
    return write_audit_log(inner, kAuditHrShiftTemplateArchived, {{"id", stored.id}});
  });
}

// Times go out as text and the break and paid time as minutes, the same forms shift_to_json uses
// for a shift.
core::Json shift_template_to_json(const ShiftTemplate& t) {
  core::Json out = core::Json::object();
  out["id"] = t.id;
  out["name"] = t.name;
  out["start"] = format_time_of_day(t.start_minute);
  out["end"] = format_time_of_day(t.end_minute);
  out["breakMinutes"] = t.break_minutes;
  out["overnight"] = t.overnight;
  out["colour"] = shift_colour_word(t.colour);
  out["label"] = t.label;
  out["branchId"] = core::optional_json(t.branch_id);
  out["paidMinutes"] = t.paid_minutes;
  out["archived"] = t.archived;
  return out;
}

}  // namespace tavoro::db
