/*
 * Pays off what a payee is still owed across recorded payroll runs with one journal entry and one
 * payment row for each balance paid. JSON is read strictly into an input, which is matched against
 * the balances of the owing runs; the money is handed out in their order, and the lines of all the
 * payments go into one entry, whose posted lines are then cut back into one slice per payment.
 * Checks and writes share a single write_transaction call. A settlement that names a bank
 * statement line also needs the link object, which has to be installed beforehand.
 */
#include "db/payroll/payments/payroll_settlement.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/command_input.hpp"
#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "core/unicode_text.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/company/lock_in_force.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/rules/statement_line.hpp"
#include "db/payroll/due/payroll_due.hpp"
#include "db/payroll/payments/payroll_payments.hpp"
#include "db/payroll/payroll_money.hpp"
#include "db/payroll/payroll_text.hpp"
#include "db/payroll/result/run_totals.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditPayrollSettled{"payroll.settled", FieldClass::Pay};

// Counted in bytes after trimming, so a character outside ASCII uses up more than one.
constexpr std::size_t kMaxSettleNoteBytes = 2048;
// What allStatutory covers. Another liability, such as voluntaryDeductionsPayable, is settled only
// when it is named itself.
constexpr std::array<std::string_view, 5> kStatutoryRoles{
    "payePayable", "nssfPayable", "shifPayable", "housingLevyPayable", "nitaPayable"};
// The order must match PayrollPayeeKind: reading casts a word's position to the kind and writing
// uses the kind as an index. "liability" is at 3, as is PayrollPayeeKind::Liability.
constexpr std::array<std::string_view, 5> kPayeeWords{"everyone", "employee", "allStatutory",
                                                      "liability", "account"};

// Not owned, and null until one is installed. It is needed only when a settlement names a
// statement line.
const PayrollStatementLink* g_link = nullptr;

// Null counts as absent and leaves the slot empty; any other value that is not a string fails the
// read.
bool read_optional_text(const core::Json& value, std::optional<std::string>& slot) {
  if (value.is_null()) return true;
  if (!value.is_string()) return false;
  slot = value.get<std::string>();
  return true;
}

// The slot is filled before the check, so after a false result it may hold a bad id. The caller
// then drops the whole input.
bool read_optional_id(const core::Json& value, std::optional<std::string>& slot) {
  if (!read_optional_text(value, slot)) return false;
  return !slot || core::check_identifier(*slot).has_value();
}

// Accepts a kind and exactly the one member that belongs to it. An employee kind without
// employeeId is refused, and so is everyone with an employeeId.
bool read_payee(const core::Json& value, PayrollPayee& payee) {
  if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string()) return false;
  const std::string kind = value["kind"].get<std::string>();
  const auto word = std::find(kPayeeWords.begin(), kPayeeWords.end(), kind);
  if (word == kPayeeWords.end()) return false;
  payee.kind = static_cast<PayrollPayeeKind>(word - kPayeeWords.begin());
  const char* own = payee.kind == PayrollPayeeKind::Employee    ? "employeeId"
                    : payee.kind == PayrollPayeeKind::Liability ? "liability"
                    : payee.kind == PayrollPayeeKind::Account   ? "accountId"
                                                                : nullptr;
  // Anything that gets through this loop is a string under the expected key, which is why the
  // member can be read as text below without another type check.
  for (const auto& [key, member] : value.items()) {
    if (key == "kind") continue;
    if (!own || key != own || !member.is_string()) return false;
  }
  if (own) {
    if (!value.contains(own)) return false;
    std::string text = value[own].get<std::string>();
    // A liability is a role word rather than an id, so it is not checked here; an unknown one
    // simply matches no balance later.
    if (payee.kind != PayrollPayeeKind::Liability && !core::check_identifier(text).has_value())
      return false;
    if (payee.kind == PayrollPayeeKind::Employee) payee.employee_id = std::move(text);
    if (payee.kind == PayrollPayeeKind::Liability) payee.liability = std::move(text);
    if (payee.kind == PayrollPayeeKind::Account) payee.account_id = std::move(text);
  }
  return true;
}

// Everyone means all employees, not the liabilities. The Employee case relies on the payee's id
// being set, since two empty optionals compare equal; read_payee ensures that.
bool matches(const PayrollPayee& payee, const PayrollBalance& balance) {
  switch (payee.kind) {
    case PayrollPayeeKind::Everyone:
      return balance.employee_id.has_value();
    case PayrollPayeeKind::Employee:
      return balance.employee_id == payee.employee_id;
    case PayrollPayeeKind::AllStatutory:
      return balance.liability && std::find(kStatutoryRoles.begin(), kStatutoryRoles.end(),
                                            *balance.liability) != kStatutoryRoles.end();
    case PayrollPayeeKind::Liability:
      return balance.liability && balance.liability == payee.liability;
    case PayrollPayeeKind::Account:
      return balance.account_id && balance.account_id == payee.account_id;
  }
  return false;
}

// One open balance of one run, the account it is owed on, and the part of the payment it receives.
// The share stays 0 until settle_payroll hands the money out.
struct Allocation {
  std::string run_id{};
  PayrollBalance balance{};
  std::string account_id{};
  core::Amount share = 0;
};

// Where the money comes from and when. An empty amount means to pay exactly what is outstanding.
struct MoneySource {
  std::string account_id{};
  std::string date{};
  std::optional<core::Amount> amount{};
};

// A statement line takes precedence: its account, date and amount are used, and those in the input
// are ignored. Without one, the account and date are required and only the amount may be left out.
core::Result<MoneySource> money_source(BooksContext& books, const SettlePayrollInput& input) {
  if (input.statement_line_id) {
    const StoredStatementLine line =
        TAVORO_TRY(get_statement_line(books, *input.statement_line_id));
    if (line.amount >= 0) {
      return std::unexpected(core::invalid_input("Only money paid out can settle payroll"));
    }
    // Money out is negative on the line, so -5000 becomes a payment of 5000.
    const core::Amount paid = TAVORO_TRY(money_sub(0, line.amount));
    return MoneySource{.account_id = line.money_account_id, .date = line.date, .amount = paid};
  }
  if (!input.money_account_id) {
    return std::unexpected(core::invalid_input("Choose the account you paid from"));
  }
  if (!input.date) return std::unexpected(core::invalid_input("Choose the payment date"));
  return MoneySource{
      .account_id = *input.money_account_id, .date = *input.date, .amount = input.amount};
}

// Collects the payee's open balances in the order the runs are returned, which is also the order
// they are paid in. Both the run and the period are optional filters.
core::Result<std::vector<Allocation>> allocations_for(BooksContext& books,
                                                      const SettlePayrollInput& input) {
  std::optional<std::string_view> run_id;
  if (input.run_id) run_id = *input.run_id;
  std::optional<std::string_view> period;
  if (input.period) period = *input.period;
  const std::vector<OwingRun> runs = TAVORO_TRY(posted_runs_owing(books, run_id, period));
  std::vector<Allocation> out;
  for (const OwingRun& run : runs) {
    // Loaded for each run, because the role mappings used below are those of that run's settings.
    const PayrollSettings settings = TAVORO_TRY(load_payroll_run_settings(books, run.id));
    for (const PayrollBalance& balance : run.balances) {
      // Below 1 covers balances already settled and those paid beyond what was owed.
      if (!matches(input.payee, balance) || balance.outstanding < 1) continue;
      std::string account;
      if (balance.employee_id) {
        // Employees share one payable account; who is paid is kept in the balance, not in the
        // account.
        account = TAVORO_TRY(payroll_role_account(books, settings.mappings, "netSalariesPayable"));
      } else if (balance.liability) {
        account = TAVORO_TRY(payroll_role_account(books, settings.mappings, *balance.liability));
      } else if (balance.account_id) {
        // The balance names its account directly, so no mapping is needed, but the lookup can
        // still refuse the whole settlement.
        const Account found = TAVORO_TRY(get_active_account(books, *balance.account_id));
        account = found.id;
      }
      out.push_back(Allocation{
          .run_id = run.id, .balance = balance, .account_id = std::move(account), .share = 0});
    }
  }
  return out;
}

}  // namespace

// Only the address is kept, so the object must outlive every settlement that uses it.
void install_payroll_statement_link(const PayrollStatementLink& link) {
  g_link = &link;
}

// Every failure gives the same fields error. The members may come as an object or by position, so
// a run id, null and a payee object read as runId, period and payee. A shorter array is accepted
// as long as it reaches the payee.
core::Result<SettlePayrollInput> settle_payroll_input_from_json(const core::Json& value) {
  const auto fields = [] { return std::unexpected(core::fields_error()); };
  core::Json object = value;
  if (value.is_array()) {
    // The array form gives the members in their order.
    constexpr std::array<std::string_view, 8> kKeys{
        "runId", "period", "payee", "amount", "moneyAccountId", "date", "note", "statementLineId"};
    if (value.size() > kKeys.size()) return fields();
    object = core::Json::object();
    for (std::size_t i = 0; i < value.size(); ++i) object[std::string(kKeys[i])] = value[i];
  }
  if (!object.is_object() || !object.contains("payee")) return fields();
  SettlePayrollInput input;
  for (const auto& [key, member] : object.items()) {
    // Starts false, so a key that no branch knows is refused like an unreadable value.
    bool read = false;
    if (key == "runId") {
      read = read_optional_id(member, input.run_id);
    } else if (key == "period") {
      read = read_optional_text(member, input.period);
    } else if (key == "payee") {
      read = read_payee(member, input.payee);
    } else if (key == "amount") {
      // A number written with a fraction, even 100.0, is not an integer here. Zero and negative
      // amounts pass this reader and are refused in settle_payroll.
      read = member.is_null() || member.is_number_integer();
      if (read && !member.is_null()) {
        const auto amount = member.get<std::int64_t>();
        read = amount >= -core::kMaxSafeAmount && amount <= core::kMaxSafeAmount;
        input.amount = amount;
      }
    } else if (key == "moneyAccountId") {
      read = read_optional_id(member, input.money_account_id);
    } else if (key == "date") {
      read = read_optional_text(member, input.date) &&
             (!input.date || core::parse_iso_date(*input.date).has_value());
    } else if (key == "note") {
      read = read_optional_text(member, input.note);
    } else if (key == "statementLineId") {
      read = read_optional_id(member, input.statement_line_id);
    }
    if (!read) return fields();
  }
  return input;
}

// Writes the same shape read_payee accepts, leaving out the members that are not set.
core::Json payroll_payee_to_json(const PayrollPayee& payee) {
  core::Json out = core::Json::object();
  out["kind"] = kPayeeWords[static_cast<std::size_t>(payee.kind)];
  if (payee.employee_id) out["employeeId"] = *payee.employee_id;
  if (payee.liability) out["liability"] = *payee.liability;
  if (payee.account_id) out["accountId"] = *payee.account_id;
  return out;
}

core::Json payroll_settlement_to_json(const PayrollSettlement& settlement) {
  core::Json out = core::Json::object();
  out["entryId"] = settlement.entry_id;
  out["amount"] = settlement.amount;
  core::Json payments = core::Json::array();
  for (const PayrollPayment& payment : settlement.payments) {
    payments.push_back(payroll_payment_to_json(payment));
  }
  out["payments"] = std::move(payments);
  return out;
}

// Runs in a fixed order: check the input and source, find the balances, share out the amount, post
// the entry, store the payments, refresh the runs, link the line and write the audit record. The
// later steps need the entry's id, so posting cannot move below them.
core::Result<PayrollSettlement> settle_payroll(BooksContext& books,
                                               const SettlePayrollInput& input) {
  // The transaction body returns only a status, so the result leaves through this variable. It is
  // set last, and a failure returns before it is read.
  std::optional<PayrollSettlement> out;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& ctx) -> core::Status {
    std::optional<std::string> note;
    if (input.note) {
      // A note of blanks becomes no note, so it cannot justify paying more than is owed.
      std::string trimmed(core::trim_ascii_blanks(*input.note));
      if (!trimmed.empty()) note = std::move(trimmed);
    }
    if (note) TAVORO_TRY(core::check_text_length(note->size(), kMaxSettleNoteBytes));
    if (input.period) TAVORO_TRY(parse_payroll_month(*input.period));
    const MoneySource source = TAVORO_TRY(money_source(ctx, input));
    TAVORO_TRY(check_lock_date(ctx, source.date));
    if (source.amount && *source.amount < 1) {
      return std::unexpected(core::invalid_input("Enter an amount greater than zero"));
    }
    const Account money = TAVORO_TRY(get_active_account(ctx, source.account_id));
    if (!money.role || !core::is_money_role(*money.role)) {
      return std::unexpected(core::invalid_input("Choose a cash, bank or M-PESA account"));
    }
    std::optional<PayrollRun> named;
    // A named run is checked before any balances are gathered, so a draft or nil run gets its own
    // refusal instead of the general one below. Runs found without a name have their dates checked
    // as they are loaded.
    if (input.run_id) {
      named = TAVORO_TRY(load_payroll_run(ctx, *input.run_id));
      TAVORO_TRY(check_run_payable(*named));
      TAVORO_TRY(check_paid_after_posting(*named, source.date));
    }
    std::vector<Allocation> allocations = TAVORO_TRY(allocations_for(ctx, input));
    // The front and back of this list are used further down, so it must not be empty.
    if (allocations.empty()) {
      return std::unexpected(core::invalid_input("Nothing is outstanding for this payment"));
    }
    core::Amount outstanding = 0;
    for (const Allocation& allocation : allocations) {
      outstanding = TAVORO_TRY(money_add(outstanding, allocation.balance.outstanding));
    }
    const core::Amount amount = source.amount.value_or(outstanding);
    if (amount > outstanding && !note) {
      return std::unexpected(
          core::invalid_input("Add a note explaining the amount above what is outstanding"));
    }
    // Each balance is filled before the next gets anything: 400 over balances of 300 and 200 gives
    // 300 and 100.
    core::Amount left = amount;
    for (Allocation& allocation : allocations) {
      allocation.share = std::min(allocation.balance.outstanding, left);
      left -= allocation.share;
    }
    // With 250 over the same balances the second share is 0, and it must not become a payment. The
    // first always stays, since the amount and every listed balance are at least 1.
    std::erase_if(allocations, [](const Allocation& a) { return a.share < 1; });
    // An excess, which has needed a note, goes to the last balance: 600 over 300 and 200 gives 300
    // and 300. The shares now add up to the amount.
    if (left > 0 && !allocations.empty()) allocations.back().share += left;
    // Paying a debt out of the account it is owed on would move no money. Balances that got no
    // share are already gone, so they cannot cause this refusal.
    for (const Allocation& allocation : allocations) {
      if (allocation.account_id == source.account_id) {
        return std::unexpected(core::invalid_input("Choose a different payment account"));
      }
    }
    std::string label = "payroll";
    if (named) {
      label = named->label;
    } else if (input.period) {
      const std::string first = TAVORO_TRY(payroll_month_start(*input.period));
      const std::string last = TAVORO_TRY(parse_payroll_month(*input.period));
      label = TAVORO_TRY(payroll_period_label(*input.period, first, last));
    }

    // Several balances can belong to one run, so each run is loaded and its date checked only
    // once.
    std::map<std::string, PayrollRun> runs;
    std::vector<PayrollPaymentInput> inputs;
    std::vector<std::size_t> counts;
    EntryDraft draft;
    for (const Allocation& allocation : allocations) {
      if (!runs.contains(allocation.run_id)) {
        PayrollRun run = TAVORO_TRY(load_payroll_run(ctx, allocation.run_id));
        TAVORO_TRY(check_paid_after_posting(run, source.date));
        runs.emplace(allocation.run_id, std::move(run));
      }
      PayrollPaymentInput payment{.run_id = allocation.run_id,
                                  .employee_id = allocation.balance.employee_id,
                                  .liability = allocation.balance.liability,
                                  .account_id = allocation.balance.account_id,
                                  .amount = allocation.share,
                                  .money_account_id = source.account_id,
                                  .date = source.date,
                                  .note = note};
      const std::vector<core::JournalLine> lines = TAVORO_TRY(
          payroll_payment_lines(ctx, runs.at(allocation.run_id), payment, allocation.account_id));
      draft.lines.insert(draft.lines.end(), lines.begin(), lines.end());
      // Remembers how many lines each payment added, so the posted entry can be divided again.
      counts.push_back(lines.size());
      inputs.push_back(std::move(payment));
    }
    draft.date = source.date;
    draft.memo = "Payroll payment " + label;
    draft.source = core::EntrySource::Payroll;
    // An entry has one source reference but may pay several runs. It takes the first run paid;
    // each payment row keeps its own run.
    draft.source_ref = allocations.front().run_id;
    const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(ctx, std::move(draft)));
    PayrollSettlement settlement{.entry_id = entry.meta.id, .amount = amount, .payments = {}};
    std::size_t at = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (at + counts[i] > entry.draft.lines.size()) {
        return std::unexpected(core::storage_error());
      }
      const std::vector<core::JournalLine> slice(
          entry.draft.lines.begin() + static_cast<std::ptrdiff_t>(at),
          entry.draft.lines.begin() + static_cast<std::ptrdiff_t>(at + counts[i]));
      at += counts[i];
      const std::string id =
          TAVORO_TRY(insert_payroll_payment(ctx, inputs[i], entry.meta.id, slice));
      settlement.payments.push_back(PayrollPayment{
          .id = id, .input = inputs[i], .entry_id = entry.meta.id, .reversal_entry_id = {}});
    }
    // The set has each run refreshed once however many of its balances were paid, and only after
    // all the payment rows are in.
    std::set<std::string> run_ids;
    for (const Allocation& allocation : allocations) run_ids.insert(allocation.run_id);
    for (const std::string& id : run_ids) TAVORO_TRY(refresh_paid_status_chain(ctx, id));
    if (input.statement_line_id) {
      // Reached only when a line was given, so other settlements work without an installed link.
      if (!g_link) return std::unexpected(core::internal_error("statement lines cannot be linked"));
      TAVORO_TRY(g_link->link(ctx, *input.statement_line_id, entry.meta.id));
    }
    core::Json payments = core::Json::array();
    for (const PayrollPayment& payment : settlement.payments) {
      payments.push_back(payroll_payment_to_json(payment));
    }
    core::Json detail = core::Json::object();
    detail["entryId"] = entry.meta.id;
    detail["payee"] = payroll_payee_to_json(input.payee);
    detail["amount"] = amount;
    // The same comparison that demanded a note, so a true value here comes with one.
    detail["exceedsOutstanding"] = outstanding < amount;
    detail["note"] = optional_text_json(note);
    detail["statementLineId"] = optional_text_json(input.statement_line_id);
    detail["payments"] = std::move(payments);
    TAVORO_TRY(write_audit_log(ctx, kAuditPayrollSettled, detail));
    out = std::move(settlement);
    return {};
  }));
  return std::move(*out);
}

namespace {

core::Result<core::Json> settle_body(BooksContext& books, std::string_view,
                                     std::span<const core::Json> args) {
  // The whole input is the first argument, in either form the reader accepts.
  const SettlePayrollInput input = TAVORO_TRY(settle_payroll_input_from_json(argument_at(args, 0)));
  const PayrollSettlement settlement = TAVORO_TRY(settle_payroll(books, input));
  return payroll_settlement_to_json(settlement);
}

}  // namespace

BindingTable payroll_settlement_bindings() {
  // Static, so the table still exists after the function returns.
  static constexpr MethodBinding kBindings[] = {
      {"settlePayroll", settle_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
