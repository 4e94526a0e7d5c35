/*
 * Books money lent to an employee ahead of wages, works out what is still owed, and reverses an
 * advance given before. The balance is not stored: it is rebuilt on each call from the advances
 * not reversed, less the advance deductions on the lines of standing runs. Recording and undoing
 * each do their book checks, journal entry, row change and audit record inside one write
 * transaction, and undoing uses the same balance calculation to decide whether the caller must
 * confirm. The functions at the end turn JSON arguments into typed input and are bound to the
 * command names.
 */
#include "db/payroll/payments/salary_advances.hpp"

#include <map>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/command_input.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/hr_links/date_room.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/employees/employee_input.hpp"
#include "db/payroll/employees/employee_write_date.hpp"
#include "db/payroll/employees/people_reads.hpp"
#include "db/payroll/items/pay_items.hpp"
#include "db/payroll/lines/payroll_line.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/payroll_reading.hpp"
#include "db/payroll/payroll_text.hpp"
#include "db/payroll/settings/payroll_settings.hpp"
#include "db/payroll/supplementary/final_pay_run.hpp"
#include "db/payroll_links/run_recorded.hpp"

namespace tavoro::db {

namespace {

const AuditAction kAuditPayrollAdvance{"payroll.advance", FieldClass::Pay};
const AuditAction kAuditPayrollAdvanceReversed{"payroll.advance.reversed", FieldClass::Pay};

}  // namespace

// These keys parse the command and also read data_json back from payroll_advances. Renaming one,
// or narrowing what it accepts, would make advances already stored unreadable, so keep them in
// step with input_to_json.
constexpr auto record_fields(core::RecordTag<SalaryAdvanceInput>) {
  using R = SalaryAdvanceInput;
  using core::member;
  return core::fields(member<&R::employee_id, core::as_identifier>("employeeId"),
                      member<&R::amount, core::as_amount>("amount"),
                      member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
                      member<&R::date, core::as_date>("date"),
                      member<&R::recover_per_run, core::as_amount>("recoverPerRun"),
                      member<&R::note, core::as_text>("note"));
}

// confirmRecovered may be left out and then keeps its default of false, so silence never counts as
// consent.
constexpr auto record_fields(core::RecordTag<UndoAdvanceOptions>) {
  using R = UndoAdvanceOptions;
  return core::fields(core::member<&R::confirm_recovered, core::as_bool>("confirmRecovered",
                                                                         core::Presence::Optional),
                      core::member<&R::reason, core::as_text>("reason"));
}

namespace {

// Counted in bytes, not characters, so accented text reaches the limit sooner. It bounds both the
// note on an advance and the reason for undoing one.
constexpr std::size_t kMaxAdvanceNoteBytes = 2048;

// Writes the keys that record_fields reads, with null for an absent optional instead of a missing
// key. The same form is stored in data_json and returned to callers.
core::Json input_to_json(const SalaryAdvanceInput& input) {
  core::Json out = core::Json::object();
  out["employeeId"] = input.employee_id;
  out["amount"] = input.amount;
  out["moneyAccountId"] = input.money_account_id;
  out["date"] = input.date;
  out["recoverPerRun"] = input.recover_per_run ? core::Json(*input.recover_per_run) : nullptr;
  out["note"] = optional_text_json(input.note);
  return out;
}

// The input is taken whole from data_json; the employee_id and amount columns are not consulted
// here. Only the entry ids come from columns, because they are not part of what the caller sent.
core::Result<SalaryAdvance> read_salary_advance(const RowMap& row) {
  SalaryAdvance advance;
  const std::string_view id = TAVORO_TRY(row_str(row, "id"));
  advance.id = std::string(id);
  const std::string_view data = TAVORO_TRY(row_str(row, "data_json"));
  const core::Json value = TAVORO_TRY(payroll_detail::parse_stored_json(data));
  auto input = core::read_record<SalaryAdvanceInput>(value);
  // The text came from the database and not from the caller, so a record that does not parse is
  // reported as a damaged database rather than invalid input.
  if (!input) return std::unexpected(core::invalid_database());
  advance.input = std::move(*input);
  const std::string_view entry = TAVORO_TRY(row_str(row, "entry_id"));
  advance.entry_id = std::string(entry);
  advance.reversal_entry_id = TAVORO_TRY(row_text(row, "reversal_entry_id"));
  return advance;
}

// An account must be active and carry a money role. One with no role at all is refused in the same
// way as one with another role, such as the salary account in the tests.
core::Status require_advance_money_account(BooksContext& books, std::string_view account_id) {
  const Account account = TAVORO_TRY(get_active_account(books, account_id));
  if (!account.role || !core::is_money_role(*account.role)) {
    return std::unexpected(core::invalid_input("Choose a cash, bank or M-PESA account"));
  }
  return {};
}

}  // namespace

// reversalEntryId is null for as long as the advance stands, which is how a reader tells it from a
// reversed one.
core::Json salary_advance_to_json(const SalaryAdvance& advance) {
  core::Json out = core::Json::object();
  out["id"] = advance.id;
  out["input"] = input_to_json(advance.input);
  out["entryId"] = advance.entry_id;
  out["reversalEntryId"] = optional_text_json(advance.reversal_entry_id);
  return out;
}

core::Json advance_balance_to_json(const AdvanceBalance& balance) {
  core::Json out = core::Json::object();
  out["employeeId"] = balance.employee_id;
  out["name"] = balance.name;
  out["advanced"] = balance.advanced;
  out["recovered"] = balance.recovered;
  out["balance"] = balance.balance;
  out["recoverPerRun"] = balance.recover_per_run ? core::Json(*balance.recover_per_run) : nullptr;
  core::Json advances = core::Json::array();
  for (const SalaryAdvance& advance : balance.advances) {
    advances.push_back(salary_advance_to_json(advance));
  }
  out["advances"] = std::move(advances);
  return out;
}

// Sums recoveries per employee first, then walks the advances and subtracts. An employee lent
// 25,000.00 with two deductions of 10,000.00 on standing runs has a balance of 5,000.00. An
// employee with no advance gets no element, so callers must expect an empty vector.
core::Result<std::vector<AdvanceBalance>> salary_advance_balances(
    BooksContext& books, const std::optional<std::string>& employee_id) {
  // A null value makes the "? IS NULL" test true, so one query serves both a single employee and
  // everyone. It is bound twice because each placeholder takes its own value.
  const SqlValue who = employee_id ? SqlValue(*employee_id) : SqlValue();
  std::map<std::string, core::Amount> recovered;
  // The subquery skips lines of employees who never had an advance, which saves parsing their
  // stored JSON. Reversed advances still count there, since runs may have recovered from them.
  const std::vector<RowMap> lines = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT l.employee_id,l.data_json FROM payroll_lines l JOIN payroll_runs r ON r.id=l.run_id "
      "WHERE " TAVORO_RUN_STANDING
      " AND (? IS NULL OR "
      "l.employee_id=?) AND l.employee_id IN (SELECT employee_id FROM payroll_advances)",
      {who, who}));
  for (const RowMap& row : lines) {
    const std::string_view text = TAVORO_TRY(row_str(row, "data_json"));
    auto line = deserialize_payroll_line(text);
    if (!line) return std::unexpected(core::invalid_database());
    // A first visit creates the sum at zero, and later lines of the same employee add to it.
    // References into a std::map stay valid as others are inserted.
    core::Amount& sum = recovered[line->employee.id];
    for (const PayrollItem& item : line->input.items) {
      // Kind and treatment must both match. Other deductions on the line do not reduce what the
      // employee owes.
      if (item.definition.kind != PayItemKind::Deduction ||
          item.definition.treatment != PayItemTreatment::Advance) {
        continue;
      }
      const core::Amount amount = TAVORO_TRY(payroll_item_amount(item));
      // The addition can fail, and then the whole calculation ends with that error instead of
      // carrying on with a wrong total.
      sum = TAVORO_TRY(money_add(sum, amount));
    }
  }
  std::map<std::string, AdvanceBalance> balances;
  // Rows reach each device in its own order: the advances are listed, and the
  // latest recovery per run is kept, by their date and id, alike everywhere.
  const std::vector<RowMap> rows =
      TAVORO_TRY(query_all_rows(books.connection,
                                "SELECT * FROM payroll_advances WHERE (? IS NULL OR employee_id=?) "
                                "ORDER BY json_extract(data_json,'$.date'),id",
                                {who, who}));
  // A run asks this of every employee it adds: one with no advance must not
  // read every employee's record, or creating a run grows with the square of
  // the staff.
  if (rows.empty()) return std::vector<AdvanceBalance>();
  std::map<std::string, std::string> names;
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT id,COALESCE(json_extract(data_json,'$.name'),'') AS name FROM employees", {},
      [&](RowMap&& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row_str(row, "id"));
        const std::string_view name = TAVORO_TRY(row_str(row, "name"));
        names[std::string(id)] = std::string(name);
        return RowFlow::Continue;
      }));
  for (const RowMap& row : rows) {
    SalaryAdvance advance = TAVORO_TRY(read_salary_advance(row));
    const std::string employee = advance.input.employee_id;
    // An employee's first row creates the balance and fills in the name and recoveries. Later rows
    // only add to it, so the recovered sum is taken once however many advances there are.
    auto [slot, added] = balances.try_emplace(employee);
    AdvanceBalance& balance = slot->second;
    if (added) {
      balance.employee_id = employee;
      balance.name = names.contains(employee) ? names[employee] : "";
      balance.recovered = recovered.contains(employee) ? recovered[employee] : 0;
    }
    // A reversed advance stays in the list but adds nothing to the sum lent and sets no recovery
    // rate. Deductions already made against it still count, so the balance can fall below zero.
    if (!advance.reversal_entry_id) {
      balance.advanced = TAVORO_TRY(money_add(balance.advanced, advance.input.amount));
      // Rows arrive in date order, so the last standing advance that names a rate wins. If one of
      // 1 March says 10,000.00 and one of 1 April leaves it blank, 10,000.00 remains.
      if (advance.input.recover_per_run) balance.recover_per_run = advance.input.recover_per_run;
    }
    // Moved last, because the steps above still read the advance.
    balance.advances.push_back(std::move(advance));
  }
  std::vector<AdvanceBalance> out;
  // The map is ordered by its key, which gives the employee id order the header promises.
  for (auto& [id, balance] : balances) {
    // Left signed on purpose of the result: 5,000.00 lent and 8,000.00 deducted gives -3,000.00,
    // and undo_salary_advance relies on clamping that itself.
    balance.balance = TAVORO_TRY(money_sub(balance.advanced, balance.recovered));
    out.push_back(std::move(balance));
  }
  return out;
}

// Checks run from the cheapest facts in the input to those needing the books, and each returns
// before anything is posted. The order also decides which message a caller sees when several
// things are wrong.
core::Result<SalaryAdvance> record_salary_advance(BooksContext& books,
                                                  const SalaryAdvanceInput& input) {
  std::optional<SalaryAdvance> out;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    TAVORO_TRY(check_lock_date(ctx, input.date));
    // A run recovers the advance in the months after its date.
    TAVORO_TRY(check_hr_date_room(input.date));
    // Amounts are whole minor units, so 1 is the smallest that can be lent. The signs of the
    // journal lines below depend on the amount being positive.
    if (input.amount < 1) {
      return std::unexpected(core::invalid_input("Enter an amount greater than zero"));
    }
    if (input.recover_per_run && *input.recover_per_run < 1) {
      return std::unexpected(
          core::invalid_input("Recover more than zero per run, or leave it blank"));
    }
    if (input.note) TAVORO_TRY(core::check_text_length(input.note->size(), kMaxAdvanceNoteBytes));
    // The advance is booked to the branch the employee worked at on its date.
    const std::vector<Employee> employees = TAVORO_TRY(list_employee_pay_rows(ctx, input.date));
    // The rows were listed for the advance's date, so the dimensions used below are those in force
    // on that day, not today's.
    const auto employee = std::find_if(employees.begin(), employees.end(), [&](const Employee& e) {
      return e.id == input.employee_id;
    });
    if (employee == employees.end()) {
      return std::unexpected(core::invalid_input("Employee not found"));
    }
    // Only runs of a spell of service recover an advance: one dated in the gap
    // before a rehire or after a last day would be recovered by none.
    TAVORO_TRY(check_employee_write_days(ctx, input.employee_id, input.date, input.date,
                                         kNotEmployedOnDate));
    // A settled final pay recovered what was lent to its last day; no run
    // recovers one lent in that spell since.
    const std::vector<LiveExit> exits = TAVORO_TRY(live_exits_from(ctx, input.date));
    // Both conditions matter: an exit whose final pay is not settled does not block the advance,
    // nor does another employee's.
    for (const LiveExit& exit : exits) {
      if (exit.employee_id == input.employee_id && exit.settled) {
        return std::unexpected(core::invalid_input(kFinalPaySettledAdvance));
      }
    }
    TAVORO_TRY(require_advance_money_account(ctx, input.money_account_id));
    const PayrollSettings settings = TAVORO_TRY(load_payroll_settings(ctx));
    const std::string loans =
        TAVORO_TRY(payroll_role_account(ctx, settings.mappings, "staffLoans"));
    // The id is drawn before posting because the entry carries it as source_ref, while the row
    // inserted later stores the entry's id. Each can then be found from the other.
    const std::string id = TAVORO_TRY(new_id(ctx));
    EntryDraft draft;
    draft.date = input.date;
    draft.memo = "Salary advance";
    draft.source = core::EntrySource::Payroll;
    draft.source_ref = id;
    const core::Dims& dims = employee->data.dims;
    // The two lines cancel out: for 25,000.00 the staff loan account gets +2,500,000 and the money
    // account -2,500,000. Both carry the employee's dimensions, so each branch balances by itself.
    // The note appears only on the loan line.
    draft.lines = {core::JournalLine{.account_id = loans,
                                     .amount = input.amount,
                                     .memo = input.note,
                                     .contact_id = std::nullopt,
                                     .dims = dims},
                   core::JournalLine{.account_id = input.money_account_id,
                                     .amount = -input.amount,
                                     .memo = std::nullopt,
                                     .contact_id = std::nullopt,
                                     .dims = dims}};
    const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(ctx, std::move(draft)));
    const std::string data = TAVORO_TRY(compact_json_text(input_to_json(input)));
    // The employee and amount are stored both as columns and within data_json. Balances select by
    // the column but group by the JSON, so the two must hold the same values.
    TAVORO_TRY(sql_execute(
        ctx.connection,
        "INSERT INTO payroll_advances(id,employee_id,amount,entry_id,data_json) VALUES(?,?,?,?,?)",
        {id, input.employee_id, std::int64_t{input.amount}, entry.meta.id, data}));
    TAVORO_TRY(write_audit_log(
        ctx, kAuditPayrollAdvance,
        core::Json{
            {"advanceId", id}, {"employeeId", input.employee_id}, {"amount", input.amount}}));
    out = SalaryAdvance{
        .id = id, .input = input, .entry_id = entry.meta.id, .reversal_entry_id = std::nullopt};
    return {};
  }));
  // Reached only when the transaction succeeded, and its last step filled the optional, so the
  // dereference always has a value.
  return std::move(*out);
}

// Posts a reversing entry and marks the row; the advance itself is never removed. Deductions on
// recorded runs are left alone, so the caller must confirm when the remaining balance no longer
// covers this advance.
core::Status undo_salary_advance(BooksContext& books, std::string_view advance_id,
                                 std::string_view date, const UndoAdvanceOptions& options) {
  // A reason of blanks only is treated as none. Trimming comes before the length check, so padding
  // does not count towards the limit.
  std::optional<std::string> reason;
  if (options.reason) {
    std::string trimmed(core::trim_ascii_blanks(*options.reason));
    if (!trimmed.empty()) reason = std::move(trimmed);
  }
  if (reason) TAVORO_TRY(core::check_text_length(reason->size(), kMaxAdvanceNoteBytes));
  return write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    TAVORO_TRY(check_lock_date(ctx, date));
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        ctx.connection, "SELECT * FROM payroll_advances WHERE id=?", {std::string(advance_id)}));
    if (!row) return std::unexpected(core::invalid_input("Advance not found"));
    const SalaryAdvance advance = TAVORO_TRY(read_salary_advance(*row));
    // Without this stop, a second call would post another reversal and credit the loan account
    // twice.
    if (advance.reversal_entry_id) {
      return std::unexpected(core::invalid_input("This advance was already reversed"));
    }
    // Read before the reversal is posted, so this advance still counts in the balance.
    const std::vector<AdvanceBalance> balances =
        TAVORO_TRY(salary_advance_balances(ctx, advance.input.employee_id));
    const core::Amount balance = balances.empty() ? 0 : balances.front().balance;
    // Works from the employee's whole balance, not from this advance alone. With 20,000.00 lent
    // and 10,000.00 left, 10,000.00 counts as recovered. With another 15,000.00 advance also
    // standing, the balance is 25,000.00, the result is -5,000.00 and no confirmation is asked. A
    // negative balance is taken as zero, so the result cannot exceed the advance.
    const core::Amount recovered =
        TAVORO_TRY(money_sub(advance.input.amount, std::max<core::Amount>(balance, 0)));
    if (recovered >= 1 && !options.confirm_recovered) {
      return std::unexpected(core::payroll_confirmation_required());
    }
    const JournalEntry entry = TAVORO_TRY(get_entry(ctx, advance.entry_id));
    EntryDraft draft = TAVORO_TRY(core::reversal_entry(entry, std::string(date), std::nullopt));
    const JournalEntry reversal = TAVORO_TRY(post_entry_with_approval(ctx, std::move(draft)));
    // A run recovering from the advance on another device claims it too: the
    // two meet instead of taking back shillings no longer lent.
    TAVORO_TRY(current_write_claim(ctx));
    const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::Payroll, advance.id));
    TAVORO_TRY(add_claim_doc(ctx, key));
    // Setting this column takes the advance out of later balances and makes a second undo fail.
    TAVORO_TRY(sql_execute(ctx.connection,
                           "UPDATE payroll_advances SET reversal_entry_id=? WHERE id=?",
                           {reversal.meta.id, advance.id}));
    core::Json detail = core::Json::object();
    detail["advanceId"] = advance.id;
    // This is the id of the reversing entry, not of the one that paid out the advance.
    detail["entryId"] = reversal.meta.id;
    detail["alreadyRecovered"] = recovered >= 1 ? recovered : 0;
    detail["reason"] = optional_text_json(reason);
    return write_audit_log(ctx, kAuditPayrollAdvanceReversed, detail);
  });
}

namespace {

using Args = std::span<const core::Json>;

// Any shape error, such as an unknown key, comes back as the one general fields error. Rules about
// the values themselves are left to record_salary_advance.
core::Result<core::Json> advance_record_body(BooksContext& books, std::string_view, Args args) {
  const core::Json& argument = argument_at(args, 0);
  TAVORO_TRY(core::check_command_input(argument));
  auto input = core::read_record<SalaryAdvanceInput>(argument);
  if (!input) return std::unexpected(core::fields_error());
  const SalaryAdvance advance = TAVORO_TRY(record_salary_advance(books, *input));
  return salary_advance_to_json(advance);
}

core::Result<core::Json> advance_undo_body(BooksContext& books, std::string_view, Args args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string date =
      TAVORO_TRY(core::read_checked_value<core::as_date>(argument_at(args, 1)));
  // A null third argument keeps the default options, which means no confirmation and no reason.
  const core::Json& third = argument_at(args, 2);
  UndoAdvanceOptions options;
  if (!third.is_null()) {
    options = TAVORO_TRY(core::read_checked_record<UndoAdvanceOptions>(third));
  }
  TAVORO_TRY(undo_salary_advance(books, id, date, options));
  return core::Json(nullptr);
}

// Passing no employee asks for everyone who has ever had an advance, including those whose
// advances are all reversed.
core::Result<core::Json> advance_balances_body(BooksContext& books, std::string_view, Args) {
  const std::vector<AdvanceBalance> balances =
      TAVORO_TRY(salary_advance_balances(books, std::nullopt));
  core::Json out = core::Json::array();
  for (const AdvanceBalance& balance : balances) out.push_back(advance_balance_to_json(balance));
  return out;
}

}  // namespace

BindingTable salary_advance_bindings() {
  // The strings are the names callers use, so they have to stay fixed when the functions beside
  // them are renamed.
  static constexpr MethodBinding kBindings[] = {
      {"recordSalaryAdvance", advance_record_body},
      {"undoSalaryAdvance", advance_undo_body},
      {"salaryAdvanceBalances", advance_balances_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
