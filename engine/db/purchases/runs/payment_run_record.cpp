/*
 * Turns payment runs, their input and their preview into JSON and back, and rebuilds a run from
 * its database rows. A run is read in a fixed order: the row and its stored status first, then the
 * lines and files, and only then the derived status and the cash totals, because both are worked
 * out from the lines. The supplier payments behind the lines are held in one cache for the length
 * of that read, shared by the line reader and the cash sum. Lists of runs select only ids and send
 * each one through the same full read. Stored text or words that cannot be read end in a storage
 * error, never in a half-filled run.
 */
#include "db/purchases/runs/payment_run_record.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/arg_record.hpp"
#include "core/enum_words.hpp"
#include "core/result.hpp"
#include "core/strict_json.hpp"
#include "db/base/named_rows.hpp"
#include "db/base/store.hpp"
#include "db/books/company/company.hpp"
#include "db/purchases/payments/payment_records.hpp"
#include "db/purchases/payments/supplier_payments.hpp"

namespace tavoro::db {

// The tag argument picks this table when a PaymentRunInput is read from JSON. A caller's argument
// and the stored input_json column both go through it, so renaming a key here also affects rows
// already written. The keys must stay equal to those payment_run_input_json writes.
constexpr auto record_fields(core::RecordTag<PaymentRunInput>) {
  using R = PaymentRunInput;
  return core::fields(
      core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
      core::member<&R::payment_date, core::as_date>("paymentDate"),
      core::member<&R::lines, core::as_list<core::as_record<BillAllocation>>>("lines"),
      core::member<&R::branch_id, core::as_identifier>("branchId"),
      core::member<&R::note, core::as_text>("note"));
}

// Reads back what run_supplier_json writes, so a key or member added to one has to be added to the
// other. The details have their own reader function instead of a nested table, the counterpart of
// serialize_supplier_payment_details.
constexpr auto record_fields(core::RecordTag<PaymentRunSupplier>) {
  using R = PaymentRunSupplier;
  return core::fields(
      core::member<&R::contact_id, core::as_identifier>("contactId"),
      core::member<&R::name, core::as_text>("name"),
      core::member<&R::details, read_supplier_payment_details>("details"),
      core::member<&R::allocations, core::as_list<core::as_record<BillAllocation>>>("allocations"),
      core::member<&R::gross, core::as_amount>("gross"),
      core::member<&R::cash, core::as_amount>("cash"),
      core::member<&R::withheld, core::as_amount>("withheld"),
      core::member<&R::available_credit, core::as_amount>("availableCredit"),
      core::member<&R::suggested_credit_offset, core::as_amount>("suggestedCreditOffset"));
}

namespace {

// The snapshot's withholding in its stored shape: the deduction's kind as its
// word, turned into the record once read.
struct RunDeductionFields {
  std::string bill_id;
  std::string code;
  std::string kind;
  core::Amount taxable = 0;
  std::int32_t rate_bps = 0;
  core::Amount amount = 0;
  std::optional<std::string> note;
};

constexpr auto record_fields(core::RecordTag<RunDeductionFields>) {
  using R = RunDeductionFields;
  return core::fields(core::member<&R::bill_id, core::as_identifier>("billId"),
                      core::member<&R::code, core::as_text>("code"),
                      core::member<&R::kind, core::as_text>("kind"),
                      core::member<&R::taxable, core::as_amount>("taxable"),
                      core::member<&R::rate_bps, core::as_int<std::int32_t>>("rateBps"),
                      core::member<&R::amount, core::as_amount>("amount"),
                      core::member<&R::note, core::as_text>("note"));
}

// Holds the withholding part of a snapshot while its deductions still carry their kind as text.
// read_payment_run_preview moves the contents on into the real preview.
struct RunWithholdingFields {
  core::Amount gross = 0;
  core::Amount cash = 0;
  core::Amount withheld = 0;
  std::vector<RunDeductionFields> deductions;
  std::vector<std::string> warnings;
};

constexpr auto record_fields(core::RecordTag<RunWithholdingFields>) {
  using R = RunWithholdingFields;
  return core::fields(
      core::member<&R::gross, core::as_amount>("gross"),
      core::member<&R::cash, core::as_amount>("cash"),
      core::member<&R::withheld, core::as_amount>("withheld"),
      core::member<&R::deductions, core::as_list<core::as_record<RunDeductionFields>>>(
          "deductions"),
      core::member<&R::warnings, core::as_text_list>("warnings"));
}

// The top level of a stored snapshot. It has a warnings list of its own, apart from the one inside
// the withholding, and the two are never merged.
struct RunPreviewFields {
  std::vector<PaymentRunSupplier> suppliers;
  RunWithholdingFields withholding;
  std::vector<std::string> warnings;
  bool budget_available = false;
};

constexpr auto record_fields(core::RecordTag<RunPreviewFields>) {
  using R = RunPreviewFields;
  return core::fields(
      core::member<&R::suppliers, core::as_list<core::as_record<PaymentRunSupplier>>>("suppliers"),
      core::member<&R::withholding, core::as_record<RunWithholdingFields>>("withholding"),
      core::member<&R::warnings, core::as_text_list>("warnings"),
      core::member<&R::budget_available, core::as_bool>("budgetAvailable"));
}

// Finds the kind by comparing the word with the one wht_kind_word gives for each candidate, so the
// spelling is not repeated here. A kind left out of this list would make every snapshot that uses
// it unreadable.
core::Result<pack_ke::WhtKind> stored_wht_kind(std::string_view word) {
  for (const pack_ke::WhtKind kind : {pack_ke::WhtKind::Vat, pack_ke::WhtKind::Income}) {
    if (pack_ke::wht_kind_word(kind) == word) return kind;
  }
  return std::unexpected(core::storage_error());
}

// Used for both the input's lines and a supplier's allocations, which keeps the two shapes
// identical. Starting from an explicit array makes an empty list come out as [] and not as null.
core::Json run_allocations_json(const std::vector<BillAllocation>& allocations) {
  core::Json list = core::Json::array();
  for (const BillAllocation& allocation : allocations) {
    core::Json one = core::Json::object();
    one["billId"] = allocation.bill_id;
    one["amount"] = allocation.amount;
    list.push_back(std::move(one));
  }
  return list;
}

// Writes the amounts as they stand in the supplier and recomputes nothing, so gross, cash and
// withheld agree only if whoever built the supplier made them agree.
core::Json run_supplier_json(const PaymentRunSupplier& supplier) {
  core::Json out = core::Json::object();
  out["contactId"] = supplier.contact_id;
  out["name"] = supplier.name;
  out["details"] = serialize_supplier_payment_details(supplier.details);
  out["allocations"] = run_allocations_json(supplier.allocations);
  out["gross"] = supplier.gross;
  out["cash"] = supplier.cash;
  out["withheld"] = supplier.withheld;
  out["availableCredit"] = supplier.available_credit;
  out["suggestedCreditOffset"] = supplier.suggested_credit_offset;
  return out;
}

// ---- reading a run
// ----------------------------------------------------------------

core::Result<PaymentRunStatus> stored_run_status(std::string_view word) {
  const std::optional<PaymentRunStatus> status = parse_payment_run_status(word);
  // The two reversal words do parse, but they are results of derived_run_status and not states a
  // row may hold. A row saying "reversed" is therefore refused just like an unknown word. The
  // empty check has to come first, since the other two dereference the status.
  if (!status || *status == PaymentRunStatus::PartiallyReversed ||
      *status == PaymentRunStatus::Reversed) {
    return std::unexpected(core::storage_error());
  }
  return *status;
}

// Unlike the run's status, all four line words are accepted from a row, "reversed" included.
core::Result<PaymentRunLineStatus> stored_line_status(std::string_view word) {
  const std::optional<PaymentRunLineStatus> status =
      core::parse_enum_word<PaymentRunLineStatus>(kPaymentRunLineStatusWords, word);
  if (!status) return std::unexpected(core::storage_error());
  return *status;
}

// Whatever the parser objects to is replaced by a storage error, because the text comes from the
// book's own tables and not from the caller's argument.
core::Result<core::Json> stored_json(std::string_view text) {
  auto parsed = core::parse_json_refusing_duplicates(text);
  if (!parsed) return std::unexpected(core::storage_error());
  return std::move(*parsed);
}

// The payments behind a run's lines, each read once however many lines it
// settled.
class RunPayments {
 public:
  explicit RunPayments(BooksContext& books) : books_(books) {}

  // Returns a pointer into the map, good for as long as this object lives: inserting into a
  // std::map does not move the entries already there. A payment that fails to load is not cached,
  // and its error goes to the caller.
  core::Result<const SupplierPayment*> read(const std::string& id) {
    auto found = payments_.find(id);
    if (found == payments_.end()) {
      SupplierPayment payment = TAVORO_TRY(get_supplier_payment(books_, id));
      found = payments_.emplace(id, std::move(payment)).first;
    }
    return &found->second;
  }

 private:
  BooksContext& books_;
  std::map<std::string, SupplierPayment, std::less<>> payments_;
};

// Picks one payment for a bill of the run. The highest live value comes first and the lowest
// payment id breaks ties, so the answer is repeatable. If pay-1 has live 0 and pay-2 has live 1,
// pay-2 is chosen, and a bill paid again after a reversal shows the newer, live payment.
core::Result<std::optional<std::string>> line_settlement(BooksContext& books,
                                                         std::string_view run_id,
                                                         std::string_view bill_id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection,
                                 "SELECT x.payment_id,s.live FROM payment_run_settlements "
                                 "x JOIN supplier_payments p ON "
                                 "p.id=x.payment_id JOIN entry_state s ON "
                                 "s.entry_id=p.entry_id WHERE x.run_id=? AND "
                                 "x.bill_id=? ORDER BY s.live DESC,x.payment_id LIMIT 1",
                                 {std::string(run_id), std::string(bill_id)}));
  // Having no settlement is an ordinary answer and not an error; read_run_lines then falls back to
  // the payment id in the line's own row.
  if (!row) return std::optional<std::string>();
  const std::string_view payment_id = TAVORO_TRY(row_str(*row, "payment_id"));
  // Copied into an owned string, because the row it was read from ends with this call.
  return std::optional<std::string>(payment_id);
}

// Builds each line from its row and then lets the payment behind it overrule the stored status.
// One line that cannot be read fails the whole list.
core::Result<std::vector<PaymentRunLine>> read_run_lines(BooksContext& books,
                                                         std::string_view run_id,
                                                         RunPayments& payments) {
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection,
                                "SELECT id,bill_id,amount,status,payment_id,failure_note "
                                "FROM payment_run_lines WHERE "
                                "run_id=? ORDER BY rowid",
                                {std::string(run_id)}));
  std::vector<PaymentRunLine> lines;
  lines.reserve(rows.size());
  for (const RowMap& row : rows) {
    PaymentRunLine line;
    line.id = TAVORO_TRY(row_str(row, "id"));
    line.bill_id = TAVORO_TRY(row_str(row, "bill_id"));
    const std::string_view stored_word = TAVORO_TRY(row_str(row, "status"));
    const PaymentRunLineStatus stored = TAVORO_TRY(stored_line_status(stored_word));
    line.status = stored;
    // A settlement takes precedence over the payment_id column, which is consulted only when no
    // settlement is found. The bill id must already be set on the line, as the lookup uses it.
    line.payment_id = TAVORO_TRY(line_settlement(books, run_id, line.bill_id));
    if (!line.payment_id) line.payment_id = TAVORO_TRY(row_text(row, "payment_id"));
    // Any payment decides the status, whatever the row says: a line stored as pending or failed
    // reads as paid, or as reversed once the payment has a reversal entry. Without a payment the
    // stored status stands.
    if (line.payment_id) {
      const SupplierPayment* payment = TAVORO_TRY(payments.read(*line.payment_id));
      line.status =
          payment->reversal_entry_id ? PaymentRunLineStatus::Reversed : PaymentRunLineStatus::Paid;
    }
    // Tests the stored status and not the derived one. A line stored as failed that has since
    // gained a payment reads as paid and still carries its failure note.
    if (stored == PaymentRunLineStatus::Failed) {
      line.failure_note = TAVORO_TRY(row_text(row, "failure_note"));
    }
    // The column is a plain integer, so it passes through safe_amount before it becomes an amount,
    // and a refused value fails the read.
    const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
    line.amount = TAVORO_TRY(core::safe_amount(amount));
    lines.push_back(std::move(line));
  }
  return lines;
}

core::Result<std::vector<core::Json>> read_run_files(BooksContext& books, std::string_view run_id) {
  std::vector<core::Json> files;
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection,
                                "SELECT file_json FROM payment_run_files WHERE "
                                "run_id=? ORDER BY layout_id",
                                {std::string(run_id)}));
  for (const RowMap& row : rows) {
    const std::string_view text = TAVORO_TRY(row_str(row, "file_json"));
    core::Json file = TAVORO_TRY(stored_json(text));
    // Valid JSON is not enough: an array, a number or a bare string in file_json is refused as
    // well.
    if (!file.is_object()) return std::unexpected(core::storage_error());
    files.push_back(std::move(file));
  }
  return files;
}

// Only runs stored as paid or cancelled can change here; a draft or approved run keeps its status
// whatever its lines say. With no lines, the stored status comes back unchanged.
PaymentRunStatus derived_run_status(PaymentRunStatus stored,
                                    const std::vector<PaymentRunLine>& lines) {
  const auto reads = [&](PaymentRunLineStatus status) {
    return std::ranges::any_of(lines,
                               [&](const PaymentRunLine& line) { return line.status == status; });
  };
  const bool some_paid = reads(PaymentRunLineStatus::Paid);
  PaymentRunStatus status = stored;
  // This step must run before the next one, which tests for paid. A cancelled run with one paid
  // and one reversed line first becomes paid and then partially reversed. A cancelled run whose
  // lines are all reversed has nothing paid, so it stays cancelled.
  if (status == PaymentRunStatus::Cancelled && some_paid) status = PaymentRunStatus::Paid;
  // Pending and failed lines do not count towards the choice. A paid run with one reversed and one
  // failed line reads as reversed, since no line is still paid.
  if (status == PaymentRunStatus::Paid && reads(PaymentRunLineStatus::Reversed)) {
    status = some_paid ? PaymentRunStatus::PartiallyReversed : PaymentRunStatus::Reversed;
  }
  return status;
}

// Adds up the cash of the payments still standing, in total and per supplier; reversed lines are
// left out. It adds to what the run already holds, so it must be called once, on a run whose
// totals are still zero and empty.
core::Status add_paid_cash(PaymentRun& run, RunPayments& payments) {
  std::vector<std::string> ids;
  for (const PaymentRunLine& line : run.lines) {
    if (line.status == PaymentRunLineStatus::Paid && line.payment_id) {
      ids.push_back(*line.payment_id);
    }
  }
  // One payment can settle several lines, and its cash must count once. With two lines on pay-1
  // and a cash amount of 500, the total is 500 and not 1000. Sorting comes first because unique
  // drops only neighbouring repeats.
  std::ranges::sort(ids);
  ids.erase(std::ranges::unique(ids).begin(), ids.end());
  std::map<std::string, core::Amount, std::less<>> by_supplier;
  for (const std::string& id : ids) {
    // These payments were already loaded while the lines were read, so this is answered from the
    // cache.
    const SupplierPayment* payment = TAVORO_TRY(payments.read(id));
    run.cash_paid = TAVORO_TRY(core::add_amounts(run.cash_paid, payment->cash_amount));
    // A supplier met for the first time starts at zero, and the reference lets the sum be written
    // straight back into the map. The map's key order then gives paid_suppliers its order.
    core::Amount& cash = by_supplier[payment->contact_id];
    cash = TAVORO_TRY(core::add_amounts(cash, payment->cash_amount));
  }
  for (auto& [contact_id, cash] : by_supplier) {
    run.paid_suppliers.push_back(PaymentRunPaidSupplier{contact_id, cash});
  }
  return {};
}

// Reads through the same table as a caller's argument but reports every failure as a storage
// error, so a bad row is not blamed on the caller's input.
core::Result<PaymentRunInput> stored_run_input(std::string_view text) {
  const core::Json value = TAVORO_TRY(stored_json(text));
  auto input = core::read_record<PaymentRunInput>(value);
  if (!input) return std::unexpected(core::storage_error());
  return std::move(*input);
}

}  // namespace

core::Result<PaymentRunInput> parse_payment_run_input(const core::Json& argument) {
  return core::read_checked_record<PaymentRunInput>(argument);
}

core::Json payment_run_input_json(const PaymentRunInput& input) {
  core::Json out = core::Json::object();
  out["moneyAccountId"] = input.money_account_id;
  out["paymentDate"] = input.payment_date;
  out["lines"] = run_allocations_json(input.lines);
  out["branchId"] = optional_text_json(input.branch_id);
  out["note"] = optional_text_json(input.note);
  return out;
}

// Writes the shape read_payment_run_preview reads, with the suppliers in the order they are given.
core::Json serialize_payment_run_preview(const PaymentRunPreview& preview) {
  core::Json suppliers = core::Json::array();
  for (const PaymentRunSupplier& supplier : preview.suppliers) {
    suppliers.push_back(run_supplier_json(supplier));
  }
  core::Json out = core::Json::object();
  out["suppliers"] = std::move(suppliers);
  out["withholding"] = serialize_withholding_preview(preview.withholding);
  out["warnings"] = preview.warnings;
  out["budgetAvailable"] = preview.budget_available;
  return out;
}

// Works in two steps: the record reader fills the plain field structs, then each deduction's kind
// word is turned into its enum value. An unknown word at the second step fails the read just as a
// malformed field does at the first.
core::Result<PaymentRunPreview> read_payment_run_preview(const core::Json& value) {
  auto fields = core::read_record<RunPreviewFields>(value);
  if (!fields) return std::unexpected(core::storage_error());
  PaymentRunPreview preview;
  preview.suppliers = std::move(fields->suppliers);
  RunWithholdingFields& withholding = fields->withholding;
  preview.withholding.gross = withholding.gross;
  preview.withholding.cash = withholding.cash;
  preview.withholding.withheld = withholding.withheld;
  for (RunDeductionFields& deduction : withholding.deductions) {
    const pack_ke::WhtKind kind = TAVORO_TRY(stored_wht_kind(deduction.kind));
    // The members are filled by position, so this order has to follow the declaration of
    // WithholdingDeduction. The strings are moved out, which leaves the field structs spent.
    preview.withholding.deductions.push_back(WithholdingDeduction{
        std::move(deduction.bill_id), std::move(deduction.code), kind, deduction.taxable,
        deduction.rate_bps, deduction.amount, std::move(deduction.note)});
  }
  preview.withholding.warnings = std::move(withholding.warnings);
  preview.warnings = std::move(fields->warnings);
  preview.budget_available = fields->budget_available;
  return preview;
}

std::string_view payment_run_status_word(PaymentRunStatus status) {
  return core::enum_word(kPaymentRunStatusWords, status);
}

// Accepts the derived words too. Code reading a status from a row goes through stored_run_status,
// which refuses them.
std::optional<PaymentRunStatus> parse_payment_run_status(std::string_view word) {
  return core::parse_enum_word<PaymentRunStatus>(kPaymentRunStatusWords, word);
}

std::string_view payment_run_line_status_word(PaymentRunLineStatus status) {
  return core::enum_word(kPaymentRunLineStatusWords, status);
}

core::Json serialize_payment_run(const PaymentRun& run) {
  core::Json paid = core::Json::array();
  for (const PaymentRunPaidSupplier& supplier : run.paid_suppliers) {
    core::Json one = core::Json::object();
    one["contactId"] = supplier.contact_id;
    one["cash"] = supplier.cash;
    paid.push_back(std::move(one));
  }
  core::Json lines = core::Json::array();
  for (const PaymentRunLine& line : run.lines) {
    core::Json one = core::Json::object();
    one["id"] = line.id;
    one["billId"] = line.bill_id;
    one["amount"] = line.amount;
    one["status"] = payment_run_line_status_word(line.status);
    one["paymentId"] = optional_text_json(line.payment_id);
    one["failureNote"] = optional_text_json(line.failure_note);
    lines.push_back(std::move(one));
  }
  core::Json out = core::Json::object();
  out["cashPaid"] = run.cash_paid;
  out["paidSuppliers"] = std::move(paid);
  out["id"] = run.id;
  // The derived status is what gets answered; stored_status does not appear in the reply.
  out["status"] = payment_run_status_word(run.status);
  out["input"] = payment_run_input_json(run.input);
  out["lines"] = std::move(lines);
  // The null is wrapped in Json so that both branches have the same type.
  out["preview"] = run.preview ? serialize_payment_run_preview(*run.preview) : core::Json(nullptr);
  out["files"] = run.files;
  out["note"] = optional_text_json(run.note);
  return out;
}

core::Result<PaymentRun> get_payment_run(BooksContext& books, std::string_view id) {
  const std::optional<RowMap> row =
      TAVORO_TRY(query_first_row(books.connection,
                                 "SELECT "
                                 "requester_id,id,status,input_json,snapshot_"
                                 "json,note,confirmation_json FROM "
                                 "payment_runs WHERE id=?",
                                 {std::string(id)}));
  // An unknown id counts as bad input from the caller, in contrast to the storage errors for rows
  // that exist but do not read.
  if (!row) return std::unexpected(core::invalid_input(kPaymentRunNotFound));
  PaymentRun run;
  run.id = TAVORO_TRY(row_str(*row, "id"));
  run.requester_id = TAVORO_TRY(row_str(*row, "requester_id"));
  const std::string_view status = TAVORO_TRY(row_str(*row, "status"));
  run.stored_status = TAVORO_TRY(stored_run_status(status));
  // One cache serves both the lines and the cash sum below, and is dropped when the run has been
  // read.
  RunPayments payments(books);
  run.lines = TAVORO_TRY(read_run_lines(books, run.id, payments));
  run.files = TAVORO_TRY(read_run_files(books, run.id));
  // Needs the lines with their final statuses, so it cannot move above read_run_lines. The same
  // holds for the cash sum after it.
  run.status = derived_run_status(run.stored_status, run.lines);
  TAVORO_TRY(add_paid_cash(run, payments));
  const std::string_view input = TAVORO_TRY(row_str(*row, "input_json"));
  run.input = TAVORO_TRY(stored_run_input(input));
  const std::optional<std::string> snapshot = TAVORO_TRY(row_text(*row, "snapshot_json"));
  // A null snapshot leaves the preview empty, which is serialized as null.
  if (snapshot) {
    const core::Json value = TAVORO_TRY(stored_json(*snapshot));
    run.preview = TAVORO_TRY(read_payment_run_preview(value));
  }
  run.note = TAVORO_TRY(row_text(*row, "note"));
  run.confirmation_json = TAVORO_TRY(row_text(*row, "confirmation_json"));
  return run;
}

namespace {

// Every run costs a full get_payment_run with its own queries for lines, settlements, files and
// payments. Payments are not shared between runs, so a long list means many queries.
core::Result<std::vector<PaymentRun>> runs_of_rows(BooksContext& books,
                                                   std::span<const RowMap> rows) {
  std::vector<PaymentRun> runs;
  runs.reserve(rows.size());
  for (const RowMap& row : rows) {
    const std::string_view id = TAVORO_TRY(row_str(row, "id"));
    PaymentRun run = TAVORO_TRY(get_payment_run(books, id));
    runs.push_back(std::move(run));
  }
  return runs;
}

}  // namespace

core::Result<std::vector<PaymentRun>> load_payment_runs(BooksContext& books) {
  const std::vector<RowMap> rows = TAVORO_TRY(
      query_all_rows(books.connection, "SELECT id FROM payment_runs ORDER BY created_at,id"));
  return runs_of_rows(books, rows);
}

// The ids travel as one JSON parameter that json_each unpacks, so the SQL text does not grow with
// the list. The order and repeats of the argument are not kept: asking for b, a, a, where a was
// created first, gives a, b. An id with no run is left out without an error.
core::Result<std::vector<PaymentRun>> load_payment_runs_of_ids(BooksContext& books,
                                                               std::span<const std::string> ids) {
  const SqlValue named = TAVORO_TRY(named_ids_param(ids));
  const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT id FROM payment_runs WHERE id IN (SELECT value FROM json_each(?)) ORDER BY "
      "created_at,id",
      {named}));
  return runs_of_rows(books, rows);
}

}  // namespace tavoro::db
