/*
 * Records payments against what a posted payroll run owes, undoes them, and lists payments and
 * balances for the bound commands. A payment passes its checks, is turned into journal lines split
 * over branch, department and project, and is posted; its row then keeps the entry id and the
 * split. Later payments to the same payee subtract those stored splits to find what is still open
 * in each dimension, so the split written on insert and the one read back must keep one format.
 * Recording and undoing each run inside one write transaction, and paid statuses are refreshed
 * after the payment rows change, since they depend on those rows.
 */
#include "db/payroll/payments/payroll_payments.hpp"

#include <nlohmann/json.hpp>
#include <set>

#include "core/arg_record.hpp"
#include "core/command_input.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/approvals/document_dims.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/payroll_text.hpp"
#include "db/payroll/result/run_totals.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditPayrollPayment{"payroll.payment", FieldClass::Pay};
const AuditAction kAuditPayrollPaymentReversed{"payroll.payment.reversed", FieldClass::Pay};

// Compared with the note's size in bytes, so text with multi-byte characters reaches the limit at
// fewer characters.
constexpr std::size_t kMaxNoteBytes = 2048;

// The roles an input may name as its liability. Net salaries are absent on purpose of the lookup
// below: they are reached through employee_id, and naming that role here is refused.
constexpr std::array<std::string_view, 6> kPayableRoles{
    "payePayable",        "nssfPayable", "shifPayable",
    "housingLevyPayable", "nitaPayable", "voluntaryDeductionsPayable"};

using DimsKey =
    std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>>;

// A tuple gives the ordering std::map needs. An unset dimension sorts before a set one, and this
// order later decides who gets the odd unit when remainders tie.
DimsKey key_of(const core::Dims& dims) {
  return {dims.branch, dims.department, dims.project};
}

core::Dims dims_of(const DimsKey& key) {
  return core::Dims{
      .branch = std::get<0>(key), .department = std::get<1>(key), .project = std::get<2>(key)};
}

// One stored split: [[{branch, department, project}, amount], ...].
core::Result<std::vector<DimsShare>> read_split(std::string_view text) {
  const core::Json value = core::parse_json(text);
  // Any departure from the expected shape is a database error, so a damaged split stops the
  // payment instead of distorting what remains open.
  if (!value.is_array()) return std::unexpected(core::invalid_database());
  std::vector<DimsShare> out;
  for (const core::Json& pair : value) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_object() ||
        !pair[1].is_number_integer()) {
      return std::unexpected(core::invalid_database());
    }
    DimsShare share;
    for (const auto& [key, member] : pair[0].items()) {
      // A dimension that is not set has to be left out of the object; a null member is refused.
      if (!member.is_string()) return std::unexpected(core::invalid_database());
      if (key == "branch")
        share.dims.branch = member.get<std::string>();
      else if (key == "department")
        share.dims.department = member.get<std::string>();
      else if (key == "project")
        share.dims.project = member.get<std::string>();
      else
        return std::unexpected(core::invalid_database());
    }
    share.amount = pair[1].get<core::Amount>();
    out.push_back(std::move(share));
  }
  return out;
}

// Two unset optionals compare equal, so with one payee field set on each side this is true just
// when both name the same payee. The run is not compared, as the caller goes through the payments
// listed for one run.
bool same_payee(const PayrollPaymentInput& a, const PayrollPaymentInput& b) {
  return a.employee_id == b.employee_id && a.liability == b.liability &&
         a.account_id == b.account_id;
}

// The liability account a payment settles, from its one payee.
core::Result<std::string> payee_account(BooksContext& books, const PayrollRun& run,
                                        const PayrollSettings& settings,
                                        const PayrollPaymentInput& input) {
  const auto refuse = [] {
    return std::unexpected(
        core::invalid_input("Choose one employee, statutory liability or deduction account"));
  };
  // Exactly one payee field may be set. None, or two at once, gets the same refusal as an unknown
  // payee.
  const int named = static_cast<int>(input.employee_id.has_value()) +
                    static_cast<int>(input.liability.has_value()) +
                    static_cast<int>(input.account_id.has_value());
  if (named != 1) return refuse();
  if (input.employee_id) {
    const bool on_run = std::any_of(run.lines.begin(), run.lines.end(), [&](const PayrollLine& l) {
      return l.employee.id == *input.employee_id;
    });
    if (!on_run) return refuse();
    // Employees share this one account; what tells their payments apart is the employee_id on the
    // payment.
    return payroll_role_account(books, settings.mappings, "netSalariesPayable");
  }
  if (input.liability) {
    if (std::find(kPayableRoles.begin(), kPayableRoles.end(), *input.liability) ==
        kPayableRoles.end()) {
      return refuse();
    }
    return payroll_role_account(books, settings.mappings, *input.liability);
  }
  // The account must be one that this run's lines deduct to, so another account in the books
  // cannot be paid through the run. It must also pass get_active_account.
  const std::map<std::string, core::Amount> accounts = voluntary_deductions_by_account(run.lines);
  if (!accounts.contains(*input.account_id)) return refuse();
  const Account account = TAVORO_TRY(get_active_account(books, *input.account_id));
  return account.id;
}

// An account with no role is refused just like one whose role is not a money role.
core::Status require_money_account(BooksContext& books, std::string_view account_id) {
  const Account account = TAVORO_TRY(get_active_account(books, account_id));
  if (!account.role || !core::is_money_role(*account.role)) {
    return std::unexpected(core::invalid_input("Choose a cash, bank or M-PESA account"));
  }
  return {};
}

core::Result<core::Amount> outstanding_for(BooksContext& books, const PayrollPaymentInput& input) {
  const std::vector<PayrollBalance> balances =
      TAVORO_TRY(payroll_run_balance_rows(books, input.run_id));
  // All three payee fields have to match. With no matching row the result is 0, so a payment there
  // counts as above what is outstanding and needs a note.
  for (const PayrollBalance& balance : balances) {
    if (balance.employee_id == input.employee_id && balance.liability == input.liability &&
        balance.account_id == input.account_id) {
      return balance.outstanding;
    }
  }
  return 0;
}

}  // namespace

core::Result<std::vector<DimsShare>> split_over_dims(core::Amount amount,
                                                     const std::vector<DimsShare>& weights) {
  std::vector<DimsShare> out;
  // Amounts are multiplied before dividing, and the product of two of them may not fit in 64 bits,
  // so the sums are done in 128.
  __int128 total = 0;
  for (const DimsShare& weight : weights) total += weight.amount;
  // Returns before the division below could meet a total of 0.
  if (amount <= 0 || total <= 0) return out;
  std::vector<std::pair<__int128, std::size_t>> remainders;
  core::Amount given = 0;
  // Each share is rounded down and its remainder kept with its index. For 100 over weights 1, 1, 1
  // each share is 33 with remainder 1, and 99 is given.
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const __int128 product = static_cast<__int128>(amount) * weights[i].amount;
    const auto share = static_cast<core::Amount>(product / total);
    out.push_back(DimsShare{.dims = weights[i].dims, .amount = share});
    remainders.emplace_back(product % total, i);
    given += share;
  }
  // Largest remainders first; equal ones in the weights' (dimension) order.
  std::stable_sort(remainders.begin(), remainders.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // With positive weights, rounding down leaves fewer units over than there are weights, so one
  // unit each in a single pass is enough. In the example the first share gets the missing unit:
  // 34, 33, 33.
  for (std::size_t i = 0; given < amount && i < remainders.size(); ++i, ++given) {
    out[remainders[i].second].amount += 1;
  }
  // Done last, because the indexes in remainders refer to positions before anything is erased, and
  // a share of 0 may still have gained a unit. For example, 1 over weights 1, 1 becomes 1, 0 and
  // keeps one share.
  std::erase_if(out, [](const DimsShare& share) { return share.amount == 0; });
  return out;
}

// An employee's payment stays whole on that employee's own dimensions. Other payees are split
// first over what earlier payments left open, then, for any amount beyond that, over all the run
// credited. The input is expected to have a positive amount.
core::Result<std::vector<core::JournalLine>> payroll_payment_lines(
    BooksContext& books, const PayrollRun& run, const PayrollPaymentInput& input,
    const std::string& liability_account) {
  std::vector<DimsShare> shares;
  if (input.employee_id) {
    const auto line = std::find_if(run.lines.begin(), run.lines.end(), [&](const PayrollLine& l) {
      return l.employee.id == *input.employee_id;
    });
    // Recording has already checked this through payee_account; the test covers callers that come
    // here directly.
    if (line == run.lines.end()) {
      return std::unexpected(core::invalid_input("Employee not found in this run"));
    }
    shares.push_back(DimsShare{.dims = line->employee.data.dims, .amount = input.amount});
  } else {
    std::map<DimsKey, core::Amount> weights;
    if (run.entry_id) {
      // Credits are stored as negative amounts. The filter leaves out debits to the same account,
      // and the minus sign makes each group a positive weight.
      const std::vector<RowMap> rows = TAVORO_TRY(query_all_rows(
          books.connection,
          "SELECT branch_id,department_id,project_id,-SUM(amount) AS amount FROM entry_lines "
          "WHERE entry_id=? AND account_id=? AND amount<0 GROUP BY "
          "branch_id,department_id,project_id",
          {*run.entry_id, liability_account}));
      for (const RowMap& row : rows) {
        const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
        // Adding 0 leaves the figure alone but puts the database sum through money_add, which can
        // refuse it.
        const core::Amount safe = TAVORO_TRY(money_add(amount, 0));
        std::optional<std::string> branch = TAVORO_TRY(row_text(row, "branch_id"));
        std::optional<std::string> department = TAVORO_TRY(row_text(row, "department_id"));
        std::optional<std::string> project = TAVORO_TRY(row_text(row, "project_id"));
        DimsKey key{std::move(branch), std::move(department), std::move(project)};
        weights[std::move(key)] = safe;
      }
    }
    // A copy, because the untouched weights are needed again to split any excess.
    std::map<DimsKey, core::Amount> remaining = weights;
    const std::vector<PayrollPayment> earlier = TAVORO_TRY(payroll_run_copy_source(books, run.id));
    for (const PayrollPayment& payment : earlier) {
      // A reversed payment no longer uses up any dimension, and one to another payee never touched
      // this balance.
      if (payment.reversal_entry_id || !same_payee(payment.input, input)) continue;
      const std::optional<RowMap> row = TAVORO_TRY(
          query_first_row(books.connection,
                          "SELECT dimensions_json FROM payroll_payments WHERE id=?", {payment.id}));
      if (!row) continue;
      const std::string_view text = TAVORO_TRY(row_str(*row, "dimensions_json"));
      const std::vector<DimsShare> split = TAVORO_TRY(read_split(text));
      for (const DimsShare& piece : split) {
        // A dimension the run did not credit starts here at 0 and goes negative, as does an
        // overpaid one.
        core::Amount& slot = remaining[key_of(piece.dims)];
        slot = TAVORO_TRY(money_sub(slot, piece.amount));
      }
    }
    std::vector<DimsShare> open;
    core::Amount total = 0;
    for (const auto& [key, amount] : remaining) {
      // Settled and overpaid dimensions are skipped, so an overpayment in one does not reduce what
      // is open in another.
      if (amount <= 0) continue;
      open.push_back(DimsShare{.dims = dims_of(key), .amount = amount});
      total = TAVORO_TRY(money_add(total, amount));
    }
    // Say the run credited 60 to A and 40 to B, and 50 was paid as 30 and 20. What is open is 30
    // and 20, so paying 70 puts 50 there and leaves an excess of 20, split 60 to 40 as 12 and 8.
    const core::Amount within = std::min(total, input.amount);
    // When nothing is open, within is 0 and this gives no shares, so the whole payment is handled
    // as excess.
    shares = TAVORO_TRY(split_over_dims(within, open));
    const core::Amount excess = input.amount - within;
    if (excess >= 1) {
      if (!weights.empty()) {
        std::vector<DimsShare> full;
        for (const auto& [key, amount] : weights) {
          full.push_back(DimsShare{.dims = dims_of(key), .amount = amount});
        }
        const std::vector<DimsShare> more = TAVORO_TRY(split_over_dims(excess, full));
        // Added as separate shares, so one dimension can appear twice. Reading the split back
        // subtracts both pieces from the same slot.
        shares.insert(shares.end(), more.begin(), more.end());
      } else {
        // The run's entry has no credit to this account to follow, so the excess takes the
        // dimensions resolved from an empty set.
        const core::Dims dims = TAVORO_TRY(resolve_document_dimensions(books, core::Dims{}));
        shares.push_back(DimsShare{.dims = dims, .amount = excess});
      }
    }
  }
  std::vector<core::JournalLine> lines;
  // The two lines of a share cancel out, so the entry balances within each set of dimensions as
  // well as overall.
  for (const DimsShare& share : shares) {
    lines.push_back(core::JournalLine{.account_id = liability_account,
                                      .amount = share.amount,
                                      .memo = input.note,
                                      .contact_id = std::nullopt,
                                      .dims = share.dims});
    lines.push_back(core::JournalLine{.account_id = input.money_account_id,
                                      .amount = -share.amount,
                                      .memo = input.note,
                                      .contact_id = std::nullopt,
                                      .dims = share.dims});
  }
  return lines;
}

core::Result<std::string> insert_payroll_payment(BooksContext& books,
                                                 const PayrollPaymentInput& input,
                                                 std::string_view entry_id,
                                                 const std::vector<core::JournalLine>& lines) {
  const std::string id = TAVORO_TRY(new_id(books));
  core::Json split = core::Json::array();
  for (const core::JournalLine& line : lines) {
    // The positive lines are the liability debits. The money lines mirror them, so storing those
    // too would count each share twice.
    if (line.amount > 0)
      split.push_back(core::Json::array({core::serialize_dims(line.dims), line.amount}));
  }
  const std::string split_text = TAVORO_TRY(compact_json_text(split));
  const std::string data = TAVORO_TRY(compact_json_text(payroll_payment_input_to_json(input)));
  // There is no column for account_id in this insert, unlike the other two payee fields; data
  // holds the input as JSON.
  TAVORO_TRY(sql_execute(
      books.connection,
      "INSERT INTO payroll_payments(dimensions_json,id,run_id,employee_id,liability,amount,"
      "entry_id,data_json) VALUES(?,?,?,?,?,?,?,?)",
      {split_text, id, input.run_id, sql_optional_text(input.employee_id),
       sql_optional_text(input.liability), std::int64_t{input.amount}, std::string(entry_id),
       data}));
  return id;
}

core::Status refresh_paid_status_chain(BooksContext& books, std::string_view run_id) {
  std::string current(run_id);
  // The given run is refreshed even when it has no copy.
  TAVORO_TRY(refresh_payroll_run_paid_status(books, current));
  // The limit of 64 steps ends the walk even if copied_from links were to form a loop.
  for (int step = 0; step < 64; ++step) {
    // The join checks that the run copied from was reversed. A copy without an entry does not
    // match, which ends the walk.
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT c.id FROM payroll_runs c JOIN payroll_runs r ON r.id=c.copied_from WHERE "
        "c.copied_from=? AND r.reversal_entry_id IS NOT NULL AND c.entry_id IS NOT NULL",
        {current}));
    if (!row) break;
    const std::string_view next = TAVORO_TRY(row_str(*row, "id"));
    // Copied into an owned string, since current has to outlive the row it was read from.
    current = std::string(next);
    TAVORO_TRY(refresh_payroll_run_paid_status(books, current));
  }
  return {};
}

core::Status check_run_payable(const PayrollRun& run) {
  // Must come before the general check, which would also catch this run and ask for it to be
  // recorded. A draft or a reversed run falls through to that second message.
  if (!run.entry_id && !run.reversal_entry_id && run.status != PayrollRunStatus::Draft) {
    return std::unexpected(core::invalid_input("Nothing to pay: this run's net pay is nil."));
  }
  if (!run.entry_id || run.reversal_entry_id) {
    return std::unexpected(core::invalid_input("Record the payroll before paying it"));
  }
  return {};
}

core::Status check_paid_after_posting(const PayrollRun& run, std::string_view date) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A run posted at its period end may still be paid on its own earlier pay date.
  const bool on_pay_date = core::text_le(run.pay_date, run.posting_date);
  const std::string& earliest = on_pay_date ? run.pay_date : run.posting_date;
  if (core::text_le(earliest, date)) return {};
  const core::CalendarDay day = TAVORO_TRY(core::date_from_text(earliest));
  // Months count from 1 and the array from 0.
  const std::string day_text = std::to_string(day.day) + " " + std::string(kMonths[day.month - 1]) +
                               " " + std::to_string(day.year);
  return std::unexpected(
      core::invalid_input("Date this payment on or after " + day_text +
                          (on_pay_date ? ", the pay date of " + run.label
                                       : ", when " + run.label + " is in the books")));
}

core::Result<PayrollPayment> record_payroll_payment(BooksContext& books,
                                                    const PayrollPaymentInput& input) {
  std::optional<PayrollPayment> out;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // Run, settings and balance are read inside the write that posts the payment, and every
    // refusal below up to the draft comes before anything is posted.
    const PayrollRun run = TAVORO_TRY(load_payroll_run(ctx, input.run_id));
    TAVORO_TRY(check_run_payable(run));
    TAVORO_TRY(check_lock_date(ctx, input.date));
    TAVORO_TRY(check_paid_after_posting(run, input.date));
    // Has to precede the split, which gives no shares for an amount of 0.
    if (input.amount < 1) {
      return std::unexpected(core::invalid_input("Enter an amount greater than zero"));
    }
    if (input.note) TAVORO_TRY(core::check_text_length(input.note->size(), kMaxNoteBytes));
    TAVORO_TRY(require_money_account(ctx, input.money_account_id));
    // Looked up by the run's id, so the account mappings are the ones that belong to this run.
    const PayrollSettings settings = TAVORO_TRY(load_payroll_run_settings(ctx, run.id));
    const std::string liability = TAVORO_TRY(payee_account(ctx, run, settings, input));
    // Otherwise the entry would debit and credit one account and settle nothing.
    if (liability == input.money_account_id) {
      return std::unexpected(core::invalid_input("Choose a different payment account"));
    }
    // Read before the insert, so this payment is not yet part of the figure. Paying 120 when 100
    // is outstanding is allowed, but it needs a note and is marked in the audit log.
    const core::Amount outstanding = TAVORO_TRY(outstanding_for(ctx, input));
    if (input.amount > outstanding && !has_text(input.note)) {
      return std::unexpected(
          core::invalid_input("Add a note explaining the amount above what is outstanding"));
    }
    EntryDraft draft;
    draft.date = input.date;
    draft.memo = "Payroll payment " + run.label;
    draft.source = core::EntrySource::Payroll;
    // Refers to the run, as the payment has no id until its row is inserted.
    draft.source_ref = run.id;
    draft.lines = TAVORO_TRY(payroll_payment_lines(ctx, run, input, liability));
    const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(ctx, std::move(draft)));
    // The draft was moved into the posting call, so the lines are taken from the posted entry. The
    // entry comes first because the payment row stores its id.
    const std::string id =
        TAVORO_TRY(insert_payroll_payment(ctx, input, entry.meta.id, entry.draft.lines));
    // Runs after the insert so that the new payment counts towards the status.
    TAVORO_TRY(refresh_paid_status_chain(ctx, run.id));
    core::Json detail = core::Json::object();
    detail["paymentId"] = id;
    detail["runId"] = run.id;
    detail["exceedsOutstanding"] = outstanding < input.amount;
    detail["note"] = input.note ? core::Json(*input.note) : core::Json(nullptr);
    TAVORO_TRY(write_audit_log(ctx, kAuditPayrollPayment, detail));
    out = PayrollPayment{
        .id = id, .input = input, .entry_id = entry.meta.id, .reversal_entry_id = std::nullopt};
    return {};
  }));
  // A failed transaction has already returned above, so out holds a value here.
  return std::move(*out);
}

core::Result<PayrollRun> undo_payroll_payment(BooksContext& books, std::string_view payment_id,
                                              std::string_view date) {
  std::optional<PayrollRun> out;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    // The lock is checked against the date of the reversal, not that of the payment being undone.
    TAVORO_TRY(check_lock_date(ctx, date));
    const std::optional<RowMap> row = TAVORO_TRY(query_first_row(
        ctx.connection, "SELECT * FROM payroll_payments WHERE id=?", {std::string(payment_id)}));
    if (!row) return std::unexpected(core::invalid_input("Payroll payment not found"));
    const std::optional<std::string> reversed = TAVORO_TRY(row_text(*row, "reversal_entry_id"));
    // Without this a second undo would post another reversal of the same entry.
    if (reversed) return std::unexpected(core::invalid_input("This payment was already reversed"));
    const std::string_view entry_id = TAVORO_TRY(row_str(*row, "entry_id"));
    const std::string_view run_id = TAVORO_TRY(row_str(*row, "run_id"));
    const std::string run(run_id);
    const JournalEntry entry = TAVORO_TRY(get_entry(ctx, entry_id));
    EntryDraft draft = TAVORO_TRY(core::reversal_entry(entry, std::string(date), std::nullopt));
    const JournalEntry reversal = TAVORO_TRY(post_entry_with_approval(ctx, std::move(draft)));
    // One entry can stand behind several payments, even of different runs. Reversing it undoes
    // them all, so each one not yet marked gets the reversal's id.
    const std::vector<RowMap> shared = TAVORO_TRY(query_all_rows(
        ctx.connection,
        "SELECT id,run_id FROM payroll_payments WHERE entry_id=? AND reversal_entry_id IS NULL",
        {entry.meta.id}));
    // A set, so a run with several of these payments is refreshed once.
    std::set<std::string> runs;
    for (const RowMap& payment : shared) {
      const std::string_view id = TAVORO_TRY(row_str(payment, "id"));
      const std::string_view of_run = TAVORO_TRY(row_str(payment, "run_id"));
      runs.insert(std::string(of_run));
      TAVORO_TRY(sql_execute(ctx.connection,
                             "UPDATE payroll_payments SET reversal_entry_id=? WHERE id=?",
                             {reversal.meta.id, std::string(id)}));
    }
    // Waits until all the rows are marked, so no status is worked out while some payments still
    // look valid.
    for (const std::string& id : runs) TAVORO_TRY(refresh_paid_status_chain(ctx, id));
    // Takes the original entry, not the reversal, because that is the one a match could have been
    // made with before the undo.
    TAVORO_TRY(unmatch_reversed_entry(ctx, journal_match_release(), entry));
    TAVORO_TRY(write_audit_log(
        ctx, kAuditPayrollPaymentReversed,
        core::Json{{"paymentId", std::string(payment_id)}, {"entryId", reversal.meta.id}}));
    // Loaded last so that the reply shows the refreshed paid status. It is the run of the payment
    // that was named, even if other runs changed too.
    out = TAVORO_TRY(load_payroll_run(ctx, run));
    return {};
  }));
  return std::move(*out);
}

namespace {

using Args = std::span<const core::Json>;

core::Result<core::Json> record_body(BooksContext& books, std::string_view, Args args) {
  const core::Json& argument = argument_at(args, 0);
  // The raw argument is checked before it is read into a typed input; the rules about the run and
  // the books are left to record_payroll_payment.
  TAVORO_TRY(core::check_command_input(argument));
  const PayrollPaymentInput input = TAVORO_TRY(payroll_payment_input_from_json(argument));
  const PayrollPayment payment = TAVORO_TRY(record_payroll_payment(books, input));
  return payroll_payment_to_json(payment);
}

core::Result<core::Json> undo_body(BooksContext& books, std::string_view, Args args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::string date =
      TAVORO_TRY(core::read_checked_value<core::as_date>(argument_at(args, 1)));
  PayrollRun run = TAVORO_TRY(undo_payroll_payment(books, id, date));
  return payroll_run_reply(books, std::move(run));
}

core::Result<core::Json> payments_body(BooksContext& books, std::string_view, Args args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const std::vector<PayrollPayment> payments = TAVORO_TRY(payroll_run_copy_source(books, id));
  core::Json out = core::Json::array();
  // Nothing is filtered here, so a reversed payment in the source is listed too. With no payments
  // the reply is an empty array.
  for (const PayrollPayment& payment : payments) out.push_back(payroll_payment_to_json(payment));
  return out;
}

core::Result<core::Json> balances_body(BooksContext& books, std::string_view, Args args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  // These are the rows that outstanding_for searches, so the balances listed and the check on
  // overpaying use the same figures.
  const std::vector<PayrollBalance> balances = TAVORO_TRY(payroll_run_balance_rows(books, id));
  core::Json out = core::Json::array();
  for (const PayrollBalance& balance : balances) out.push_back(payroll_balance_to_json(balance));
  return out;
}

}  // namespace

BindingTable payroll_payment_bindings() {
  // Static storage lets the array outlive the call, so the returned table may safely refer to it.
  static constexpr MethodBinding kBindings[] = {
      {"recordPayrollPayment", record_body},
      {"undoPayrollPayment", undo_body},
      {"payrollPayments", payments_body},
      {"payrollBalances", balances_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
