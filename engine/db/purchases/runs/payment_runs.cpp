/*
 * Finds bills that fall due and drafts, edits, reads and lists payment runs over SQL tables. The
 * method bodies turn JSON arguments into typed input, hand over to the typed functions and
 * serialize what comes back. Creating and editing share one path: inside a write transaction the
 * preview is built as a check, then the rows are written, and after it the run is read again for
 * the answer. A run's input is stored twice, as JSON on the run and as one line per allocation, so
 * both must be written together.
 */
#include "db/purchases/runs/payment_runs.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/approvals/branch_scope.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/runs/payment_run_preview.hpp"
#include "pack-ke/payment_run_inputs.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditPaymentRunCreated{"payment_run.created", kAuditOpen};

// The whole input is stored as JSON, and the payment date has no column in this insert: the due
// bills query digs it out as $.paymentDate, so that key must keep its name. The requester is the
// current actor.
core::Status insert_run_row(BooksContext& books, std::string_view run_id,
                            const PaymentRunInput& input) {
  const std::string input_json = TAVORO_TRY(compact_json_text(payment_run_input_json(input)));
  const std::string created_at = TAVORO_TRY(clock_now_text(books));
  TAVORO_TRY(sql_execute(books.connection,
                         "INSERT INTO payment_runs(requester_id,id,status,input_json,created_at) "
                         "VALUES(?,?,'draft',?,?)",
                         {current_actor(books).id, std::string(run_id), input_json, created_at}));
  return {};
}

// Where an open run holds a bill in a pending line: that run and its payment date.
struct RunHolding {
  std::string run_id;
  std::string payment_date;
};

// Rows by creation, so the run created last wins a bill two open runs hold.
core::Result<std::map<std::string, RunHolding, std::less<>>> bills_held_by_open_runs(
    BooksContext& books) {
  // A bill counts as held only while the stored run status is one of these four and its line is
  // pending, so a failed line or a cancelled run frees it. The run id breaks ties between equal
  // creation times and keeps the winner stable.
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.bill_id,r.id,json_extract(r.input_json,'$.paymentDate') AS payment_date FROM "
      "payment_run_lines l JOIN payment_runs r ON r.id=l.run_id WHERE r.status IN "
      "('draft','pending_approval','approved','file_produced') AND l.status='pending' ORDER BY "
      "r.created_at,r.id"));
  std::map<std::string, RunHolding, std::less<>> held;
  for (const RowMap& row : rows) {
    const std::string_view bill_id = TAVORO_TRY(row_str(row, "bill_id"));
    const std::string_view run_id = TAVORO_TRY(row_str(row, "id"));
    const std::string_view date = TAVORO_TRY(row_str(row, "payment_date"));
    // The date comes out of stored JSON, so it is parsed again before use. A row that does not
    // parse ends the whole read instead of being left out.
    const std::string payment_date = TAVORO_TRY(core::parse_iso_date(date));
    // Overwriting is what lets the later run win; a plain insert would keep the first. The views
    // are turned into strings because the map outlives the rows they were read from.
    held.insert_or_assign(std::string(bill_id), RunHolding{std::string(run_id), payment_date});
  }
  return held;
}

bool bill_is_due(const Bill& bill, const pack_ke::DueBillsFilter& filter) {
  if (bill.status != BillStatus::Open && bill.status != BillStatus::PartiallyPaid) return false;
  // A bill without a due date is never due. The bound is inclusive: with due_by 2025-03-31 a bill
  // due that day stays and one due 2025-04-01 drops out.
  if (!bill.input.due_date || *bill.input.due_date > filter.due_by) return false;
  if (filter.supplier_id && bill.input.contact_id != *filter.supplier_id) return false;
  // The filter's branch is compared without being unwrapped, so a bill that has no branch counts
  // as different and is dropped once a branch is asked for.
  if (filter.branch_id && bill.input.dims.branch_id != filter.branch_id) return false;
  // No minimum works as 0. With a minimum of 5'000, an outstanding 4'999 drops out and 5'000
  // stays.
  return bill.outstanding >= filter.minimum_amount.value_or(0);
}

core::Result<core::Json> payment_run_due_bills(BooksContext& books,
                                               const pack_ke::DueBillsFilter& filter) {
  // Refused before anything is read, so a negative minimum gets its message even when no bill is
  // due.
  if (filter.minimum_amount && *filter.minimum_amount < 0) {
    return std::unexpected(core::invalid_input(kNegativeMinimumAmount));
  }
  const auto held = TAVORO_TRY(bills_held_by_open_runs(books));
  const std::vector<Bill> bills = TAVORO_TRY(list_bills(books, std::nullopt, std::nullopt));
  core::Json due = core::Json::array();
  for (const Bill& bill : bills) {
    if (!bill_is_due(bill, filter)) continue;
    core::Json row = TAVORO_TRY(serialize_bill(bill));
    const auto holding = held.find(bill.id);
    // A bill held by a run is still listed, only marked. Both keys are set in either case, null
    // when no open run holds the bill, so callers can read them without testing for presence.
    if (holding == held.end()) {
      row["runId"] = nullptr;
      row["runPaymentDate"] = nullptr;
    } else {
      row["runId"] = holding->second.run_id;
      row["runPaymentDate"] = holding->second.payment_date;
    }
    due.push_back(std::move(row));
  }
  return due;
}

core::Result<core::Json> payment_run_due_bills_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const pack_ke::DueBillsFilter filter =
      TAVORO_TRY(pack_ke::read_due_bills_filter(argument_at(args, 0)));
  return payment_run_due_bills(books, filter);
}

core::Result<core::Json> preview_payment_run_body(BooksContext& books, std::string_view,
                                                  std::span<const core::Json> args) {
  const PaymentRunInput input = TAVORO_TRY(parse_payment_run_input(argument_at(args, 0)));
  const PaymentRunPreview preview = TAVORO_TRY(build_payment_run_preview(books, input));
  return serialize_payment_run_preview(preview);
}

core::Result<core::Json> create_payment_run_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const PaymentRunInput input = TAVORO_TRY(parse_payment_run_input(argument_at(args, 0)));
  const PaymentRun run = TAVORO_TRY(create_payment_run(books, input));
  return serialize_payment_run(run);
}

core::Result<core::Json> update_payment_run_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  // The input's shape is read before the run is looked up, so malformed input is refused whatever
  // state the run is in. Checks made by the preview come later, after the draft check in
  // update_payment_run.
  const PaymentRunInput input = TAVORO_TRY(parse_payment_run_input(argument_at(args, 1)));
  const PaymentRun run = TAVORO_TRY(update_payment_run(books, id, input));
  return serialize_payment_run(run);
}

core::Result<core::Json> get_payment_run_body(BooksContext& books, std::string_view,
                                              std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const PaymentRun run = TAVORO_TRY(get_payment_run(books, id));
  return serialize_payment_run(run);
}

// The states a reader asks the runs in (the home asks for those waiting to be
// confirmed paid); a run's state is the derived one, as the list shows it. Or
// the runs of these ids, which a change reads of what it names, the states
// then a condition on them.
struct RunsInStates {
  // No value means no condition on the state, while an empty list matches no run at all.
  std::optional<std::vector<PaymentRunStatus>> status;
  std::optional<std::vector<std::string>> ids;
};

constexpr auto record_fields(core::RecordTag<RunsInStates>) {
  return core::fields(
      core::member<&RunsInStates::status,
                   &core::as_list<core::as_word<PaymentRunStatus, kPaymentRunStatusWords>>>(
          "status"),
      core::member<&RunsInStates::ids, core::as_text_list>("ids"));
}

core::Result<core::Json> list_payment_runs_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const core::Json& argument = argument_at(args, 0);
  RunsInStates states;
  // A null argument leaves both members without a value, and the list then holds all the runs.
  if (!argument.is_null()) states = TAVORO_TRY(core::read_checked_record<RunsInStates>(argument));
  std::vector<PaymentRun> runs;
  if (states.ids) {
    runs = TAVORO_TRY(load_payment_runs_of_ids(books, *states.ids));
  } else {
    runs = TAVORO_TRY(load_payment_runs(books));
  }
  const std::optional<std::vector<PaymentRunStatus>>& wanted = states.status;
  core::Json list = core::Json::array();
  for (const PaymentRun& run : runs) {
    // The filter runs on loaded runs because their status is derived. A run stored as paid whose
    // payments were all undone reads reversed, and a condition on the stored column would put it
    // under the wrong state.
    if (wanted && std::ranges::find(*wanted, run.status) == wanted->end()) continue;
    list.push_back(serialize_payment_run(run));
  }
  return list;
}

}  // namespace

core::Status insert_payment_run_lines(BooksContext& books, std::string_view run_id,
                                      std::span<const BillAllocation> allocations) {
  // Each line gets its own new id and starts pending. An empty span writes nothing and succeeds,
  // so the limit on the number of lines has to be enforced before this call.
  for (const BillAllocation& allocation : allocations) {
    const std::string line_id = TAVORO_TRY(new_id(books));
    TAVORO_TRY(sql_execute(books.connection,
                           "INSERT INTO payment_run_lines(id,run_id,bill_id,amount,status) "
                           "VALUES(?,?,?,?,'pending')",
                           {line_id, std::string(run_id), allocation.bill_id, allocation.amount}));
  }
  return {};
}

core::Result<PaymentRun> create_payment_run(BooksContext& books, const PaymentRunInput& input) {
  // Declared outside the body so that the id drawn inside the transaction is still there for the
  // read after it.
  std::string id;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // The preview's refusals are the draft's; its figures and warnings are not kept.
    TAVORO_TRY(build_payment_run_preview(inner, input));
    id = TAVORO_TRY(new_id(inner));
    TAVORO_TRY(insert_run_row(inner, id, input));
    TAVORO_TRY(insert_payment_run_lines(inner, id, input.lines));
    core::Json detail = core::Json::object();
    detail["runId"] = id;
    // The audit entry's result is the body's result, so a run whose entry cannot be written is not
    // reported as created.
    return write_audit_log(inner, kAuditPaymentRunCreated, detail);
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_payment_run(books, id);
}

core::Result<PaymentRun> update_payment_run(BooksContext& books, std::string_view run_id,
                                            const PaymentRunInput& input) {
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Read inside the transaction, so the state that is checked and the rows that are rewritten
    // belong to the same write.
    const PaymentRun run = TAVORO_TRY(get_payment_run(inner, run_id));
    // This stands before the preview, so a run past draft is refused for its state even when the
    // new input is bad too.
    if (run.status != PaymentRunStatus::Draft) {
      return std::unexpected(core::invalid_input(kOnlyDraftRunsEdited));
    }
    TAVORO_TRY(build_payment_run_preview(inner, input));
    const std::string input_json = TAVORO_TRY(compact_json_text(payment_run_input_json(input)));
    // Only the input changes. The id, requester and creation time stay, so an edited run keeps its
    // place where runs are ordered by creation.
    TAVORO_TRY(sql_execute(inner.connection, "UPDATE payment_runs SET input_json=? WHERE id=?",
                           {input_json, run.id}));
    // The old lines must go before the new ones are written, or the run would hold both sets. Line
    // ids therefore do not survive an edit, even for a bill that stays in the run.
    TAVORO_TRY(
        sql_execute(inner.connection, "DELETE FROM payment_run_lines WHERE run_id=?", {run.id}));
    return insert_payment_run_lines(inner, run.id, input.lines);
  };
  TAVORO_TRY(write_transaction(books, body));
  return get_payment_run(books, run_id);
}

BindingTable payment_run_bindings() {
  // Static storage keeps the array alive after the function returns, for a table that refers to
  // it.
  static constexpr MethodBinding kBindings[] = {
      {"paymentRunDueBills", payment_run_due_bills_body},
      {"previewPaymentRun", preview_payment_run_body},
      {"createPaymentRun", create_payment_run_body},
      {"updatePaymentRun", update_payment_run_body},
      {"getPaymentRun", get_payment_run_body},
      {"listPaymentRuns", list_payment_runs_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
