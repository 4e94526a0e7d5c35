// The employee_change approval kind: what a held change tells the approvals
// layer, and what a decision does to it. An approved change is checked for
// one's own pay again, now as the approver, before it is applied.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/store.hpp"
#include "db/hr/changes/change_event.hpp"
#include "db/hr/changes/employee_change.hpp"
#include "db/hr/changes/settled_final_pay.hpp"
#include "db/hr/pay_controls/pay_controls.hpp"
#include "db/payroll/employees/employee_lookups.hpp"

namespace tavoro::db {
namespace {

// This word both registers the hook and goes into the submission key, so changing it changes the
// keys of changes already held.
constexpr std::string_view kKind = "employee_change";

struct HeldChange {
  std::string id;
  EmployeeEventInput input;
  std::string status;
  std::string requester_id;
  core::Amount amount = 0;
  // The stored text is kept beside its parsed form because the fingerprint hashes these exact
  // characters; writing the JSON out again could alter spacing or key order.
  std::string data_json;
};

// Copies the text out of the row, so the held change stays valid after the row is gone.
core::Result<std::string> held_text(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return std::string(text);
}

core::Result<HeldChange> load_held_change(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
      books.connection, "SELECT * FROM employee_changes WHERE id=?", {std::string(id)}));
  if (!row) return std::unexpected(core::not_found("Change not found"));
  HeldChange change;
  change.id = std::string(id);
  change.input.employee_id = TAVORO_TRY(held_text(*row, "employee_id"));
  const std::string_view kind_text = TAVORO_TRY(row_str(*row, "kind"));
  const std::optional<EventKind> kind =
      core::parse_enum_word<EventKind>(kEventKindWords, kind_text);
  // An unknown kind word or unreadable JSON in a stored row is a storage error, not the caller's
  // bad input.
  if (!kind) return std::unexpected(core::storage_error());
  change.input.kind = *kind;
  change.input.effective_date = TAVORO_TRY(held_text(*row, "effective_date"));
  change.data_json = TAVORO_TRY(held_text(*row, "data_json"));
  change.input.data = core::parse_json(change.data_json);
  if (change.input.data.is_discarded()) return std::unexpected(core::storage_error());
  change.input.note = TAVORO_TRY(held_text(*row, "note"));
  change.status = TAVORO_TRY(held_text(*row, "status"));
  change.requester_id = TAVORO_TRY(held_text(*row, "requester_id"));
  change.amount = TAVORO_TRY(row_int(*row, "amount"));
  return change;
}

core::Result<ApprovalDocument> describe_change(BooksContext& books, std::string_view id) {
  const HeldChange change = TAVORO_TRY(load_held_change(books, id));
  // The branch is asked for as at the change's effective date, not today.
  std::optional<std::string> branch =
      TAVORO_TRY(change_branch(books, change.input.employee_id, change.input.effective_date));
  // The fingerprint covers the employee, kind, date, data and amount, so altering one of them in
  // the row yields a different hash. A new order or separator here would do the same to every held
  // change.
  const std::string facts = change.input.employee_id + "|" +
                            std::string(employee_event_kind_name(change.input.kind)) + "|" +
                            change.input.effective_date + "|" + change.data_json + "|" +
                            std::to_string(change.amount);
  return ApprovalDocument{.requester_id = change.requester_id,
                          .fingerprint = core::to_hex_lower(core::sha256(facts)),
                          .branch_id = std::move(branch),
                          .amount = change.amount,
                          .open = change.status == "pending"};
}

core::Status apply_change(BooksContext& books, std::string_view id, ApprovalStatus status) {
  const HeldChange change = TAVORO_TRY(load_held_change(books, id));
  // A change already applied, rejected or withdrawn is left alone and reported as success, so a
  // second decision writes nothing.
  if (change.status != "pending") return {};
  if (status == ApprovalStatus::Rejected || status == ApprovalStatus::Withdrawn) {
    const std::string closed = status == ApprovalStatus::Rejected ? "rejected" : "withdrawn";
    TAVORO_TRY(sql_execute(books.connection, "UPDATE employee_changes SET status=? WHERE id=?",
                           {closed, change.id}));
    return {};
  }
  // A status that is neither a refusal, a withdrawal nor an approval leaves the change pending.
  if (status != ApprovalStatus::Approved) return {};
  const StoredEmployee employee = TAVORO_TRY(load_employee(books, change.input.employee_id));
  // The data came from the table, so a failure to read it is reported as a storage error.
  auto data = read_event_data(change.input.data);
  if (!data) return std::unexpected(core::storage_error());
  // A final pay settled while the change waited has paid the days it dates.
  if (change.input.kind == EventKind::Pay) {
    TAVORO_TRY(
        check_pay_date_before_settled_final_pay(books, employee.id, change.input.effective_date));
  }
  bool owner_self = false;
  if (change_touches_pay(change.input.kind, *data)) {
    // A refusal ends here with the change still pending. A true answer lets the change through,
    // but the event then carries the notice below.
    owner_self = TAVORO_TRY(check_own_pay_change(books, employee, change.input.note));
  }
  const std::optional<std::string_view> notice =
      owner_self ? std::optional<std::string_view>("The Owner approved a change to their own pay.")
                 : std::nullopt;
  // The key is built from the kind and the change's id, so each attempt at the same change
  // presents the same key. The event goes first because the update below stores its id, which ties
  // the applied change to what it wrote.
  const EmployeeEvent event = TAVORO_TRY(
      write_change_event(books, change.input, approval_submission_key(kKind, change.id), notice));
  TAVORO_TRY(sql_execute(books.connection,
                         "UPDATE employee_changes SET status='applied',event_id=? WHERE id=?",
                         {event.id, change.id}));
  return {};
}

}  // namespace

// Must run before the approvals layer meets a change of this kind, as it supplies both callbacks:
// one describes the held change, the other carries out the decision. The field classes include
// identity and pay because a change may touch either.
void register_employee_change_approval_hook() {
  register_approval_hook(kKind, ApprovalHook{describe_change, apply_change,
                                             FieldClasses(FieldClass::General) |
                                                 FieldClass::Identity | FieldClass::Pay});
}

}  // namespace tavoro::db
