// The served run derived from its row and lines, the payments of its copy
// chain, and the paid status kept in step with them.
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/sha256.hpp"
#include "db/base/store.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/journal_entry.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/hr_feed/earlier_lines.hpp"
#include "db/payroll/hr_feed/generated_input.hpp"
#include "db/payroll/hr_feed/hr_pay_feed.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/payroll_reading.hpp"
#include "db/payroll/payroll_text.hpp"
#include "db/payroll/runs/loan_shortfalls.hpp"
#include "db/payroll/runs/payroll_runs.hpp"

namespace tavoro::db {

// Maps the JSON keys of a payment to its fields, with a reader for each. read_record uses this one
// table both for a caller's payment and for the data_json stored with a payment row, so renaming a
// key here makes stored payments unreadable. The keys have to stay in step with those that
// payroll_payment_input_to_json writes.
constexpr auto record_fields(core::RecordTag<PayrollPaymentInput>) {
  using R = PayrollPaymentInput;
  using core::member;
  return core::fields(member<&R::run_id, core::as_identifier>("runId"),
                      member<&R::employee_id, core::as_identifier>("employeeId"),
                      member<&R::liability, core::as_text>("liability"),
                      member<&R::account_id, core::as_identifier>("accountId"),
                      member<&R::amount, core::as_amount>("amount"),
                      member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
                      member<&R::date, core::as_date>("date"),
                      member<&R::note, core::as_text>("note"));
}

namespace {

// Indexed by the numeric value of PayrollRunStatus, so the order must follow the enum: a status
// added or moved there needs the same change here.
constexpr std::array<std::string_view, 3> kRunStatusWords{"draft", "approved", "paid"};

// An empty law is sent as null, so a reader can tell a warning with no legal source from one that
// cites a law.
core::Json warning_json(const PayrollWarning& warning) {
  core::Json out = core::Json::object();
  out["code"] = warning.code;
  out["text"] = warning.text;
  out["law"] = warning.law.empty() ? core::Json(nullptr) : core::Json(warning.law);
  out["overridable"] = warning.overridable;
  return out;
}

core::Json shortfall_json(const LoanShortfall& shortfall) {
  core::Json out = core::Json::object();
  out["accountId"] = shortfall.account_id;
  out["accountName"] = shortfall.account_name;
  out["deducted"] = shortfall.deducted;
  out["balance"] = shortfall.balance;
  out["shortfall"] = shortfall.shortfall;
  return out;
}

// Copies the view that row_str returns into a string of its own, so the result can outlive the row
// it was read from.
core::Result<std::string> column_text(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return std::string(text);
}

// Passes the stored text through the ISO date parser, so a malformed date in the row fails the
// load and does not reach the date comparisons further on.
core::Result<std::string> column_date(const RowMap& row, std::string_view column) {
  const std::string_view text = TAVORO_TRY(row_str(row, column));
  return core::parse_iso_date(text);
}

// A column holding one of the stored words.
template <class Enum>
core::Result<Enum> column_word(const RowMap& row, std::string_view column,
                               core::Result<Enum> (*read)(const core::Json&)) {
  // The readers take JSON because they also serve JSON input, so the column's word is wrapped
  // first. Whatever error the reader gives is replaced by invalid_database, since a bad word here
  // comes from the store and not from the caller.
  const std::string_view word = TAVORO_TRY(row_str(row, column));
  auto value = read(core::Json(word));
  if (!value) return std::unexpected(core::invalid_database());
  return *value;
}

// What was asked for comes from data_json, while the entry that posted the payment and the entry
// that reversed it come from their own columns. A missing reversal_entry_id is what marks the
// payment as live.
core::Result<PayrollPayment> payment_from_row(const RowMap& row) {
  PayrollPayment payment;
  payment.id = TAVORO_TRY(column_text(row, "id"));
  const std::string_view data = TAVORO_TRY(row_str(row, "data_json"));
  const core::Json value = TAVORO_TRY(payroll_detail::parse_stored_json(data));
  auto input = core::read_record<PayrollPaymentInput>(value);
  if (!input) return std::unexpected(core::invalid_database());
  payment.input = std::move(*input);
  payment.entry_id = TAVORO_TRY(column_text(row, "entry_id"));
  payment.reversal_entry_id = TAVORO_TRY(row_text(row, "reversal_entry_id"));
  return payment;
}

// Whether every line's net pay is covered by live payments of its employee;
// a run without lines is paid.
core::Result<bool> net_pay_covered(std::span<const PayrollLine> lines,
                                   std::span<const PayrollPayment> payments) {
  std::unordered_map<std::string, core::Amount> paid;
  for (const PayrollPayment& payment : payments) {
    // Payments without an employee settle something other than net pay, and reversed ones no
    // longer count. With net pay of 1000 and payments of 600 and 400 the line is covered; once the
    // 400 is reversed the sum is 600 and the run is no longer paid.
    if (!payment.input.employee_id || payment.reversal_entry_id) continue;
    core::Amount& sum = paid[*payment.input.employee_id];
    sum = TAVORO_TRY(money_add(sum, payment.input.amount));
  }
  for (const PayrollLine& line : lines) {
    const auto found = paid.find(line.employee.id);
    // An employee with no live payment counts as paid 0, so a line whose net pay is 0 is covered
    // without any payment.
    const core::Amount sum = found == paid.end() ? 0 : found->second;
    if (sum < line.result.net_pay) return false;
  }
  return true;
}

// Steps one day past the month's last day to reach the next month, then keeps only the year and
// month of that date. Period 2024-12 goes from 2024-12-31 to 2025-01-01 and gives 2025-01-09, so
// the year rolls over without special handling.
core::Result<std::string> due_date_of(std::string_view period) {
  const std::string last = TAVORO_TRY(parse_payroll_month(period));
  const std::string next = TAVORO_TRY(core::add_days(last, 1));
  return next.substr(0, 7) + "-09";
}

// Reads the run's settings, pay date and period end, so load_run must fill those three before
// calling it.
core::Result<std::string> posting_date_of(BooksContext& books, const PayrollRun& run) {
  const std::string nominal =
      run.settings.post_on == PostOn::PayDate ? run.pay_date : run.period_end;
  const std::optional<std::string> lock = TAVORO_TRY(lock_in_force(books));
  // Moves the posting to the pay date only when the lock covers the nominal date but not the pay
  // date. With period end 2024-03-31, a lock at 2024-03-31 and pay date 2024-04-05, the run posts
  // on 2024-04-05. If the lock covers both dates the nominal date stays. ISO dates sort as text,
  // so a text comparison is enough.
  if (lock && core::text_le(nominal, *lock) && !core::text_le(run.pay_date, *lock)) {
    return run.pay_date;
  }
  return nominal;
}

// Rebuilds the HR figures for each line that carries a snapshot and compares fingerprints with the
// one the line was made from. Lines without a snapshot were not filled from HR and are skipped.
// When kept is given, the employees read on the way are left there for the caller.
core::Result<std::vector<PayrollWarning>> outdated_hr_warnings(BooksContext& books,
                                                               const PayrollRun& run,
                                                               CurrentPayEmployees* kept) {
  std::vector<PayrollWarning> warnings;
  const PayrollRunContext context = TAVORO_TRY(effective_payroll_settings(books, run.id));
  std::set<std::string, std::less<>> employees;
  for (const PayrollLine& line : run.lines) {
    if (line.hr_snapshot) employees.insert(line.employee.id);
  }
  // Held in a named variable so that it lives until the loop below has finished; as a temporary it
  // would be gone before the first feed is built.
  const EarlierLinesScope earlier_lines(books, context, std::move(employees));
  for (const PayrollLine& line : run.lines) {
    if (!line.hr_snapshot) continue;
    Employee read = TAVORO_TRY(load_pay_employee(books, line.employee, run.period_end));
    // With kept set, read has been moved into the map and must not be used again, so the rest of
    // the loop goes through this reference, which points either at the map's element or at the
    // local copy.
    const Employee& employee =
        kept ? kept->insert_or_assign(read.id, std::move(read)).first->second : read;
    const GeneratedPayrollInput fresh =
        TAVORO_TRY(hr_pay_feed_with_snapshot(books, context, employee));
    const std::optional<HrPayrollSnapshot>& snapshot = fresh.snapshot;
    // No fresh snapshot means there is nothing to compare with, so only a fingerprint that really
    // differs raises the warning.
    if (!snapshot || snapshot->fingerprint == line.hr_snapshot->fingerprint) continue;
    warnings.push_back(PayrollWarning{
        .code = "hr_feed_outdated",
        .text = employee.data.name +
                ": out of date. Refresh HR figures before recording, or add a note to keep these "
                "amounts.",
        .law = "",
        .overridable = true});
  }
  return warnings;
}

// Declared ahead because the public loaders call it before its body appears. The default for kept
// belongs here alone, as C++ does not allow the definition to repeat it.
core::Result<PayrollRun> load_run(BooksContext& books, std::string_view run_id,
                                  std::optional<std::vector<PayrollLine>> held_lines, bool check_hr,
                                  CurrentPayEmployees* kept = nullptr);

}  // namespace

std::string_view payroll_run_status_word(PayrollRunStatus status) {
  return kRunStatusWords[static_cast<std::size_t>(status)];
}

// Uses the same field table as stored payments but answers with fields_error, because here the
// faulty JSON is the caller's and not the database's.
core::Result<PayrollPaymentInput> payroll_payment_input_from_json(const core::Json& value) {
  auto read = core::read_record<PayrollPaymentInput>(value);
  if (!read) return std::unexpected(core::fields_error());
  return std::move(*read);
}

core::Json payroll_payment_input_to_json(const PayrollPaymentInput& input) {
  core::Json out = core::Json::object();
  out["runId"] = input.run_id;
  out["employeeId"] = optional_text_json(input.employee_id);
  out["liability"] = optional_text_json(input.liability);
  out["accountId"] = optional_text_json(input.account_id);
  out["amount"] = input.amount;
  out["moneyAccountId"] = input.money_account_id;
  out["date"] = input.date;
  out["note"] = optional_text_json(input.note);
  return out;
}

core::Json payroll_payment_to_json(const PayrollPayment& payment) {
  core::Json out = core::Json::object();
  out["id"] = payment.id;
  out["input"] = payroll_payment_input_to_json(payment.input);
  out["entryId"] = payment.entry_id;
  out["reversalEntryId"] = optional_text_json(payment.reversal_entry_id);
  return out;
}

// Writes employees exactly as the run holds them. Replies to a caller go through
// payroll_run_reply, which redacts first.
core::Json serialize_payroll_run(const PayrollRun& run) {
  core::Json out = core::Json::object();
  out["id"] = run.id;
  out["period"] = run.period;
  out["frequency"] = kPayFrequencyWords[static_cast<std::size_t>(run.frequency)];
  out["payDate"] = run.pay_date;
  out["kind"] = kPayrollRunKindWords[static_cast<std::size_t>(run.kind)];
  out["status"] = payroll_run_status_word(run.status);
  out["totals"] = payroll_totals_to_json(run.totals);
  out["entryId"] = optional_text_json(run.entry_id);
  out["periodStart"] = run.period_start;
  out["periodEnd"] = run.period_end;
  out["label"] = run.label;
  out["postingDate"] = run.posting_date;
  out["preparedBy"] = optional_text_json(run.prepared_by);
  out["preparedAt"] = optional_text_json(run.prepared_at);
  out["approvedBy"] = optional_text_json(run.approved_by);
  out["approvedAt"] = optional_text_json(run.approved_at);
  out["reversalEntryId"] = optional_text_json(run.reversal_entry_id);
  out["copiedFrom"] = optional_text_json(run.copied_from);
  out["dueDate"] = run.due_date;
  core::Json lines = core::Json::array();
  for (const PayrollLine& line : run.lines) lines.push_back(serialize_payroll_line(line));
  out["lines"] = std::move(lines);
  core::Json shortfalls = core::Json::array();
  for (const LoanShortfall& shortfall : run.loan_shortfalls) {
    shortfalls.push_back(shortfall_json(shortfall));
  }
  out["loanShortfalls"] = std::move(shortfalls);
  core::Json warnings = core::Json::array();
  for (const PayrollWarning& warning : run.hr_warnings) warnings.push_back(warning_json(warning));
  out["hrWarnings"] = std::move(warnings);
  return out;
}

// Takes the run by value, so redaction changes only this copy and the caller's run keeps its full
// employee details for further work.
core::Json payroll_run_reply(BooksContext& books, PayrollRun run) {
  const GrantQuestion holds = caller_grants(books);
  for (PayrollLine& line : run.lines) redact_employee(line.employee, holds);
  return serialize_payroll_run(run);
}

// Fingerprint of what a preparer signed off: the three dates and, per line, its id, employee id
// and input. Calculated results are left out, so they do not affect it. The order of lines and the
// layout of the array do count, and changing either makes hashes already stored stop matching.
core::Result<std::string> payroll_prepared_hash(std::string_view pay_date,
                                                std::string_view period_start,
                                                std::string_view period_end,
                                                std::span<const PayrollLine> lines) {
  core::Json content = core::Json::array();
  content.push_back(std::string(pay_date));
  content.push_back(std::string(period_start));
  content.push_back(std::string(period_end));
  core::Json rows = core::Json::array();
  for (const PayrollLine& line : lines) {
    rows.push_back(core::Json::array({line.id, line.employee.id, line_input_to_json(line.input)}));
  }
  content.push_back(std::move(rows));
  const std::string text = TAVORO_TRY(compact_json_text(content));
  return core::to_hex_lower(core::sha256(text));
}

// Returns payments, not a run: those of this run and of the reversed runs it was copied from,
// oldest run first. Money already paid under a reversed run thereby still counts towards the net
// pay of its corrected copy.
core::Result<std::vector<PayrollPayment>> payroll_run_copy_source(BooksContext& books,
                                                                  std::string_view run_id) {
  std::vector<std::string> chain{std::string(run_id)};
  // Each step goes from a run to the one it was copied from, and stops at a source that is not
  // reversed. If C was copied from B and B from A, both reversed, the chain is C, B, A. The step
  // limit and the duplicate check below keep damaged copied_from links from looping forever.
  for (int step = 0; step < 64; ++step) {
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT p.id FROM payroll_runs r JOIN payroll_runs p ON p.id=r.copied_from WHERE r.id=? "
        "AND p.reversal_entry_id IS NOT NULL",
        {chain.back()}));
    if (!row) break;
    std::string source = TAVORO_TRY(column_text(*row, "id"));
    if (std::find(chain.begin(), chain.end(), source) != chain.end()) break;
    chain.push_back(std::move(source));
  }
  std::vector<PayrollPayment> payments;
  // Walks the chain backwards, so for C, B, A the payments of A come first; rowid keeps the order
  // of insertion within each run.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
        books.connection, "SELECT * FROM payroll_payments WHERE run_id=? ORDER BY rowid", {*it}));
    for (const RowMap& row : rows) {
      PayrollPayment payment = TAVORO_TRY(payment_from_row(row));
      payments.push_back(std::move(payment));
    }
  }
  return payments;
}

std::map<std::string, core::Amount> voluntary_deductions_by_account(
    std::span<const PayrollLine> lines) {
  std::map<std::string, core::Amount> totals;
  for (const PayrollLine& line : lines) {
    for (const PayrollItem& item : line.input.items) {
      const PayItemDefinition& definition = item.definition;
      // Only deductions that name an account are summed. Loan and advance repayments are left out
      // here even when they have an account.
      if (definition.kind != PayItemKind::Deduction || !definition.account_id ||
          definition.treatment == PayItemTreatment::Loan ||
          definition.treatment == PayItemTreatment::Advance) {
        continue;
      }
      const auto amount = payroll_item_amount(item);
      if (!amount) continue;
      core::Amount& total = totals[*definition.account_id];
      const auto sum = money_add(total, *amount);
      if (sum) total = *sum;
    }
  }
  return totals;
}

core::Result<PayrollRun> load_payroll_run(BooksContext& books, std::string_view run_id) {
  return load_run(books, run_id, std::nullopt, true);
}

// The map is filled only when the run is a draft, and only with employees whose lines carry an HR
// snapshot; for other runs it is left as it was passed in.
core::Result<PayrollRun> load_payroll_run_keeping_employees(BooksContext& books,
                                                            std::string_view run_id,
                                                            CurrentPayEmployees& employees) {
  return load_run(books, run_id, std::nullopt, true, &employees);
}

// Derives the run from the caller's lines in place of the stored ones, so status, totals,
// shortfalls and the prepared check all reflect those lines. An empty vector is still a given set
// of lines and does not fall back to the database.
core::Result<PayrollRun> load_payroll_run_with_lines(BooksContext& books, std::string_view run_id,
                                                     std::vector<PayrollLine> lines, HrFigures hr) {
  return load_run(books, run_id, std::move(lines), hr == HrFigures::CheckAgainstRecords);
}

namespace {

core::Result<PayrollRun> load_run(BooksContext& books, std::string_view run_id,
                                  std::optional<std::vector<PayrollLine>> held_lines, bool check_hr,
                                  CurrentPayEmployees* kept) {
  const std::string id(run_id);
  const std::optional<RowMap> found =
      TAVORO_TRY(query_first_row(books.connection, "SELECT * FROM payroll_runs WHERE id=?", {id}));
  if (!found) return std::unexpected(core::invalid_input("Payroll run not found"));
  const RowMap& row = *found;
  PayrollRun run;
  run.id = id;
  // A posting under a lost sync claim never counts; a won claim beats a
  // pending one, then the earliest entry. Payments of the run post with the
  // run's id as their reference too: their entries are never its posting.
  const std::optional<RowMap> posting = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT e.id FROM entries e LEFT JOIN doc_claims c ON c.id=e.claim_id WHERE "
      "e.source='payroll' AND e.source_ref=? AND COALESCE(c.standing,'pending')<>'lost' AND "
      "e.id NOT IN (SELECT entry_id FROM payroll_payments) ORDER BY "
      "COALESCE(c.standing,'pending')='won' DESC,e.seq LIMIT 1",
      {id}));
  // The journal decides whether the run is posted; the entry_id on the run's own row is only the
  // fallback when the query finds no entry.
  if (posting) {
    run.entry_id = TAVORO_TRY(row_text(*posting, "id"));
  } else {
    run.entry_id = TAVORO_TRY(row_text(row, "entry_id"));
  }
  const std::string_view stored_status = TAVORO_TRY(row_str(row, "status"));
  // A discarded run is reported as not found, but only while it has no entry. One that was posted
  // all the same must stay visible, since its amounts are in the books.
  if (!run.entry_id && stored_status == "discarded") {
    return std::unexpected(core::invalid_input("Payroll run not found"));
  }
  // A run recorded with nothing to post holds no entry: its stored status
  // and approval time say it was recorded.
  const std::optional<std::string> approved_at = TAVORO_TRY(row_text(row, "approved_at"));
  // Both words count because the stored status moves between approved and paid as payments change.
  // Without this flag a run with nothing to post would show as a draft again.
  const bool recorded_nil = !run.entry_id && approved_at.has_value() &&
                            (stored_status == "approved" || stored_status == "paid");
  if (held_lines) {
    run.lines = std::move(*held_lines);
  } else {
    // A recorded run keeps the lines it recorded, whatever a device that
    // held it as a draft removed meanwhile.
    const std::vector<RowMap> line_rows = TAVORO_TRY(query_all_rows(
        books.connection,
        "SELECT data_json FROM payroll_lines WHERE run_id=? AND (removed_at IS NULL OR ?) ORDER "
        "BY rowid",
        {id, std::int64_t{run.entry_id || recorded_nil ? 1 : 0}}));
    // One unreadable line fails the whole load: leaving it out would yield totals and a paid
    // status that look right but miss an employee.
    for (const RowMap& line_row : line_rows) {
      const std::string_view text = TAVORO_TRY(row_str(line_row, "data_json"));
      auto line = deserialize_payroll_line(text);
      if (!line) return std::unexpected(core::invalid_database());
      run.lines.push_back(std::move(*line));
    }
  }
  run.reversal_entry_id = TAVORO_TRY(row_text(row, "reversal_entry_id"));
  // Looked up only when the row itself names no reversal, so a reversal recorded on the run takes
  // precedence over one made by a conflict.
  if (!run.reversal_entry_id && run.entry_id) {
    // A posting undone by a sync conflict's resolution counts as reversed.
    const std::optional<RowMap> conflict = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT s.reversed_by FROM entry_state s JOIN entries e ON e.id=s.reversed_by WHERE "
        "s.entry_id=? AND e.source='conflict'",
        {*run.entry_id}));
    if (conflict) run.reversal_entry_id = TAVORO_TRY(row_text(*conflict, "reversed_by"));
  }
  run.pay_date = TAVORO_TRY(column_date(row, "pay_date"));
  // The status is worked out here from entries, reversal and payments, not copied from the row.
  // The lines and the reversal must be settled by this point, and the shortfall and HR steps
  // further down depend on the result.
  if (!run.entry_id && !run.reversal_entry_id && !recorded_nil) {
    run.status = PayrollRunStatus::Draft;
  } else if (run.reversal_entry_id) {
    // A reversed run stays approved whatever was paid on it; reversal_entry_id is what tells it
    // apart from a live approved run.
    run.status = PayrollRunStatus::Approved;
  } else {
    const std::vector<PayrollPayment> payments = TAVORO_TRY(payroll_run_copy_source(books, id));
    const bool paid = TAVORO_TRY(net_pay_covered(run.lines, payments));
    run.status = paid ? PayrollRunStatus::Paid : PayrollRunStatus::Approved;
  }
  // Settings and period dates have to be read before the posting date, which is chosen from them.
  run.settings = TAVORO_TRY(run_settings_from_row(row));
  run.period = TAVORO_TRY(column_text(row, "period"));
  run.period_start = TAVORO_TRY(column_date(row, "period_start"));
  run.period_end = TAVORO_TRY(column_date(row, "period_end"));
  bool prepared = true;
  // A posted run shows the date of its entry, so a later change to the lock date or settings does
  // not move it. Its preparer is kept without comparing hashes, as prepared stays true.
  if (run.entry_id) {
    const JournalEntry entry = TAVORO_TRY(get_entry(books, *run.entry_id));
    run.posting_date = entry.draft.date;
  } else {
    run.posting_date = TAVORO_TRY(posting_date_of(books, run));
    // The deductions reach the loan accounts on the day the run posts: an
    // advance lent between the pay date and then is there to take back.
    if (run.status == PayrollRunStatus::Draft) {
      run.loan_shortfalls =
          TAVORO_TRY(payroll_loan_shortfalls(books, run.settings, run.lines, run.posting_date));
    }
    // A missing hash, or one that differs from the present dates and lines, means the run changed
    // after it was prepared. The outcome is handed to read_prepared_field for both the preparer's
    // name and the time.
    const std::optional<std::string> stored_hash = TAVORO_TRY(row_text(row, "prepared_hash"));
    const std::string current = TAVORO_TRY(
        payroll_prepared_hash(run.pay_date, run.period_start, run.period_end, run.lines));
    prepared = stored_hash && *stored_hash == current;
  }
  run.label = TAVORO_TRY(payroll_period_label(run.period, run.period_start, run.period_end));
  run.due_date = TAVORO_TRY(due_date_of(run.period));
  run.frequency = TAVORO_TRY(column_word(row, "frequency", &deserialize_pay_frequency));
  run.kind = TAVORO_TRY(column_word(row, "kind", &deserialize_run_kind));
  run.totals = TAVORO_TRY(sum_payroll_totals(run.lines));
  run.prepared_by = TAVORO_TRY(read_prepared_field(row, "prepared_by", prepared));
  run.prepared_at = TAVORO_TRY(read_prepared_field(row, "prepared_at", prepared));
  // Takes the approver from the highest approved step whose claim also carries a payroll entry of
  // this run and was not lost, so an approval given under a losing claim is not credited. Without
  // such a row the name on the run is used.
  const std::optional<RowMap> approver = TAVORO_TRY(query_first_row(
      books.connection,
      "SELECT a.actor_name FROM approvals a JOIN entries e ON e.claim_id=a.claim_id LEFT JOIN "
      "doc_claims c ON c.id=a.claim_id WHERE a.doc_kind='payroll_run' AND a.doc_id=? AND "
      "a.status='approved' AND e.source='payroll' AND e.source_ref=? AND "
      "COALESCE(c.standing,'pending')<>'lost' ORDER BY a.step DESC LIMIT 1",
      {id, id}));
  if (approver) {
    run.approved_by = TAVORO_TRY(row_text(*approver, "actor_name"));
  } else {
    run.approved_by = TAVORO_TRY(row_text(row, "approved_by"));
  }
  run.approved_at = TAVORO_TRY(row_text(row, "approved_at"));
  run.copied_from = TAVORO_TRY(row_text(row, "copied_from"));
  // This assignment replaces the whole list, so it has to come before the outdated HR warnings are
  // appended.
  run.hr_warnings = TAVORO_TRY(deduction_caps(books, run.lines));
  // HR figures are compared only for drafts, since recorded pay no longer follows the HR records.
  // Callers that don't need the check can turn it off and spare reading each employee again.
  if (run.status == PayrollRunStatus::Draft && check_hr) {
    std::vector<PayrollWarning> outdated = TAVORO_TRY(outdated_hr_warnings(books, run, kept));
    for (PayrollWarning& warning : outdated) {
      run.hr_warnings.push_back(std::move(warning));
    }
  }
  return run;
}

}  // namespace

// Gate for changes to a run: it must still be a draft and its pay date must pass the lock date
// check. The status is the derived one, so a run posted in the journal is refused even if its row
// still says draft.
core::Result<PayrollRun> require_unposted_payroll_run(BooksContext& books,
                                                      std::string_view run_id) {
  PayrollRun run = TAVORO_TRY(load_payroll_run(books, run_id));
  if (run.status != PayrollRunStatus::Draft) {
    return std::unexpected(core::invalid_input("Reverse the run to change approved pay"));
  }
  TAVORO_TRY(check_lock_date(books, run.pay_date));
  return run;
}

// For callers that hold only the run's id: the lines are loaded first, then the status is stored
// from them. Run it after a payment is added or reversed, so the row follows.
core::Status refresh_payroll_run_paid_status(BooksContext& books, std::string_view run_id) {
  const PayrollRun run = TAVORO_TRY(load_payroll_run(books, run_id));
  return store_payroll_run_paid_status(books, run_id, run.lines);
}

// Writes either paid or approved without looking at the present status, so it belongs to runs that
// have been recorded. It applies the same payment chain and coverage test as load_run, which keeps
// the stored word in line with the derived one.
core::Status store_payroll_run_paid_status(BooksContext& books, std::string_view run_id,
                                           std::span<const PayrollLine> lines) {
  const std::vector<PayrollPayment> payments = TAVORO_TRY(payroll_run_copy_source(books, run_id));
  const bool paid = TAVORO_TRY(net_pay_covered(lines, payments));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE payroll_runs SET status=? WHERE id=?",
                         {std::string(paid ? "paid" : "approved"), std::string(run_id)}));
  return {};
}

}  // namespace tavoro::db
