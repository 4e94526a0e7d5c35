// What stays between the business and the employee after fulfilment: a claim
// paid from a money account (and that payment undone), the unreturned stock
// deducted from pay, a claim repaid with pay; and the overdue returns.
#include <nlohmann/json.hpp>

#include "core/account_role.hpp"
#include "core/dates.hpp"
#include "core/enum_words.hpp"
#include "core/identifier.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/journal/reversal.hpp"
#include "db/requests/requests_internal.hpp"

namespace tavoro::db {
namespace {

// Settles a fulfilled request by posting or reversing a payment entry, or by storing a payroll
// instruction, and lists stock that is overdue. The four changing operations check the grant, then
// any note they need, then the request's state. They repeat the state check inside
// claimed_request_write, because the state may have changed before the claim was held. Payments
// are remembered as request events, which later reads derive "paid" from, whereas recovery and
// reimbursement keep one row per request and write an audit record.
const AuditAction kAuditRequestRecovery{"request.recovery", kAuditOpen};
const AuditAction kAuditRequestReimbursement{"request.reimbursement", kAuditOpen};

// The few facts the checks below need from a request view. An empty live means there is no
// fulfilment to act on.
struct Seen {
  RequestKind kind = RequestKind::Purchase;
  std::optional<RequestFulfilment> live;
  std::optional<std::string> employee_id;
};

// Takes a view from request_view or list_requests. The keys read here must be present even when
// null, since indexing a const JSON object does not add a missing one. An unknown kind word
// becomes Purchase, which the expense and stock checks below both turn away.
Seen seen_of(const core::Json& view) {
  Seen out;
  const std::string& word = view["input"]["kind"].get_ref<const std::string&>();
  out.kind =
      core::parse_enum_word<RequestKind>(kRequestKindWords, word).value_or(RequestKind::Purchase);
  const core::Json& employee = view["input"]["employeeId"];
  if (employee.is_string()) out.employee_id = employee.get<std::string>();
  const core::Json& found = view["fulfilment"];
  if (found.is_null()) return out;
  auto read = read_request_fulfilment(found);
  if (!read) return out;
  // These two flags are taken from the view, where they are derived from the events, so the checks
  // rest on the current state and not on what was stored at fulfilment.
  read->returned = found["returned"].get<bool>();
  read->paid = found["paid"].get<bool>();
  out.live = std::move(*read);
  return out;
}

core::Result<Seen> seen_request(BooksContext& books, std::string_view id) {
  const core::Json view = TAVORO_TRY(request_view(books, id));
  return seen_of(view);
}

// The newest pay event aimed at the fulfilment that no undo_payment names.
core::Result<std::optional<core::Json>> payment_to_undo(BooksContext& books,
                                                        std::string_view request_id,
                                                        std::string_view fulfilment_id) {
  const std::vector<core::Json> documents = TAVORO_TRY(request_event_documents(books, request_id));
  // Walks from newest to oldest. With pay A, undo of A, pay B, it returns B. Once B is undone too,
  // both are passed over and the result is empty.
  for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
    const core::Json& pay = *it;
    // value() throws on anything but an object, so that is tested first. The null default makes a
    // missing kind simply differ from "pay".
    if (!pay.is_object() || pay.value("kind", core::Json()) != "pay") continue;
    // A request can be fulfilled again after an undo, so payments aimed at another fulfilment are
    // passed over.
    if (pay.value("target", core::Json()) != fulfilment_id) continue;
    const core::Json pay_id = pay.value("id", core::Json());
    const bool undone = std::ranges::any_of(documents, [&](const core::Json& undo) {
      // An undo without a target is ruled out by contains, so it cannot match a payment that lacks
      // an id.
      return undo.is_object() && undo.value("kind", core::Json()) == "undo_payment" &&
             undo.contains("target") && undo["target"] == pay_id;
    });
    if (!undone) return pay;
  }
  return std::nullopt;
}

}  // namespace

// Paying a claim that is already paid is not an error: the current view comes back and no second
// entry is posted.
core::Result<core::Json> pay_request_claim(BooksContext& books, const PayRequestInput& input) {
  TAVORO_TRY(require_request_grant(books, "money.edit"));
  // Has three outcomes: an error refuses, an empty value means already paid, and a fulfilment is
  // ready to pay. Paid is tested before the account, so repeating a payment succeeds even if the
  // account has since been closed.
  const auto check = [&](BooksContext& reader) -> core::Result<std::optional<RequestFulfilment>> {
    const Seen seen = TAVORO_TRY(seen_request(reader, input.request_id));
    if (!seen.live) return std::unexpected(refuse("Approve and fulfil this claim first"));
    if (seen.kind != RequestKind::Expense) {
      return std::unexpected(refuse("Only expense claims can be paid"));
    }
    if (seen.live->paid) return std::nullopt;
    const Account account = TAVORO_TRY(get_active_account(reader, input.money_account_id));
    if (!account.role || !core::is_money_role(*account.role)) {
      return std::unexpected(refuse("Choose a money account"));
    }
    return seen.live;
  };
  const std::optional<RequestFulfilment> first = TAVORO_TRY(check(books));
  if (!first) return request_view(books, input.request_id);
  TAVORO_TRY(claimed_request_write(
      books, input.request_id, false, "request.pay", [&](BooksContext& inner) -> core::Status {
        const std::optional<RequestFulfilment> live = TAVORO_TRY(check(inner));
        // Another call may have paid the claim between the first check and this one. Leaving with
        // success and no entry keeps the claim from being paid twice.
        if (!live) return {};
        // A claim that reached this point should carry the account it is owed on. Its absence is a
        // fault in the stored data, not in the caller's input, hence the storage error.
        if (!live->payable_account_id) return std::unexpected(core::storage_error());
        const core::Dims dims = TAVORO_TRY(check_request_dims(live->request_input));
        EntryDraft draft;
        draft.date = input.date;
        draft.memo = "Pay employee expense claim";
        // For a cost of 4500 the payable account gets 4500 and the money account gets -4500, so
        // the entry sums to zero. Both lines carry the employee's contact and the dimensions of
        // the input kept at fulfilment.
        draft.lines.push_back(core::JournalLine{*live->payable_account_id, live->cost, std::nullopt,
                                                live->contact_id, dims});
        draft.lines.push_back(core::JournalLine{input.money_account_id, -live->cost, std::nullopt,
                                                live->contact_id, dims});
        // Paying what the approved claim owes needs no second approval.
        const JournalEntry entry = TAVORO_TRY(post_entry(inner, std::move(draft)));
        core::Json event = core::Json::object();
        event["kind"] = "pay";
        // The target is the fulfilment's id, which payment_to_undo matches on, and entryId is what
        // an undo will reverse. The event belongs to the same write as the entry, so neither is
        // kept without the other.
        event["target"] = live->id;
        event["entryId"] = entry.meta.id;
        TAVORO_TRY(record_request_event(inner, input.request_id, std::move(event)));
        return {};
      }));
  return request_view(books, input.request_id);
}

core::Result<core::Json> undo_request_payment(BooksContext& books,
                                              const FulfilRequestInput& input) {
  TAVORO_TRY(require_request_grant(books, "money.edit"));
  TAVORO_TRY(require_note(input.note, "Add a reason for undoing payment"));
  // No kind check is needed, because the search for a pay event aimed at the live fulfilment
  // already decides whether there is something to undo.
  const auto check = [&](BooksContext& reader) -> core::Result<core::Json> {
    const Seen seen = TAVORO_TRY(seen_request(reader, input.request_id));
    if (!seen.live) return std::unexpected(refuse("Claim not fulfilled"));
    const std::optional<core::Json> pay =
        TAVORO_TRY(payment_to_undo(reader, input.request_id, seen.live->id));
    if (!pay) return std::unexpected(refuse("No payment to undo"));
    return *pay;
  };
  TAVORO_TRY(check(books));
  TAVORO_TRY(claimed_request_write(
      books, input.request_id, false, "request.undo_payment",
      [&](BooksContext& inner) -> core::Status {
        // Looks the payment up again under the claim. If another call has undone it meanwhile,
        // this refuses instead of reversing the same entry twice.
        const core::Json pay = TAVORO_TRY(check(inner));
        const core::Json entry = pay.value("entryId", core::Json());
        if (!entry.is_string()) return std::unexpected(core::storage_error());
        TAVORO_TRY(core::check_identifier(entry.get<std::string>()));
        TAVORO_TRY(reverse_entry(inner, entry.get<std::string>(), input.date));
        core::Json event = core::Json::object();
        event["kind"] = "undo_payment";
        // Names the pay event, not the fulfilment. That lets payment_to_undo strike out this one
        // payment and leaves the claim open to be paid again.
        event["target"] = pay.value("id", core::Json());
        event["note"] = request_text(input.note);
        TAVORO_TRY(record_request_event(inner, input.request_id, std::move(event)));
        return {};
      }));
  return request_view(books, input.request_id);
}

core::Status set_request_recovery(BooksContext& books, const RequestRecoveryInput& input) {
  TAVORO_TRY(require_request_grant(books, "payroll.edit"));
  TAVORO_TRY(require_note(input.note, "Add a note for this payroll recovery"));
  const auto check =
      [&](BooksContext& reader) -> core::Result<std::pair<core::Amount, std::string>> {
    const Seen seen = TAVORO_TRY(seen_request(reader, input.request_id));
    if (!seen.live) return std::unexpected(refuse("Issue the items first"));
    if (seen.kind != RequestKind::Stock || seen.live->returned) {
      return std::unexpected(refuse("Only unreturned stock can be recovered"));
    }
    // Once a posted run has deducted the recovery, changing the row would make it disagree with
    // what was withheld, so the run has to be reversed first.
    const bool in_run = TAVORO_TRY(find_request_payroll_run(reader, input.request_id));
    if (in_run) {
      return std::unexpected(refuse("Reverse the payroll run before changing its recovery"));
    }
    // With a cost of 900, no amount gives 900 and an explicit 0 gives 0. A negative amount is
    // refused, since it would turn the deduction into a payment.
    const core::Amount amount = input.amount.value_or(seen.live->cost);
    if (amount < 0) return std::unexpected(refuse("Recovery cannot be negative"));
    // The employee comes from the input kept at fulfilment, so the deduction falls on the person
    // the stock was issued to.
    const std::optional<std::string>& employee = seen.live->request_input.employee_id;
    if (!employee) return std::unexpected(core::storage_error());
    return std::pair{amount, *employee};
  };
  TAVORO_TRY(check(books));
  return claimed_request_write(
      books, input.request_id, false, "request.recovery", [&](BooksContext& inner) -> core::Status {
        const auto [amount, employee] = TAVORO_TRY(check(inner));
        // There is one row per request: a second call replaces the amount, note and flag and
        // leaves the employee as first stored. Switching recovery off keeps the row with enabled
        // set to 0.
        TAVORO_TRY(sql_execute(
            inner.connection,
            "INSERT INTO request_recoveries(request_id,employee_id,amount,note,"
            "enabled) VALUES(?,?,?,?,?) ON CONFLICT(request_id) DO UPDATE SET "
            "amount=excluded.amount,note=excluded.note,enabled=excluded.enabled",
            {input.request_id, employee, amount, input.note, std::int64_t{input.enabled ? 1 : 0}}));
        core::Json detail = core::Json::object();
        detail["id"] = input.request_id;
        detail["amount"] = amount;
        detail["note"] = input.note;
        detail["enabled"] = input.enabled;
        return write_audit_log(inner, kAuditRequestRecovery, detail);
      });
}

core::Status set_request_reimbursement(BooksContext& books,
                                       const RequestReimbursementInput& input) {
  TAVORO_TRY(require_permission(books, "payroll.edit"));
  TAVORO_TRY(require_note(input.note, "Add a note for this payroll reimbursement"));
  const auto check = [&](BooksContext& reader) -> core::Result<std::string> {
    const Seen seen = TAVORO_TRY(seen_request(reader, input.request_id));
    if (!seen.live) return std::unexpected(refuse("Record the employee claim first"));
    // A claim already paid from a money account is refused, because repaying it with salary as
    // well would pay the employee twice.
    if (seen.kind != RequestKind::Expense || seen.live->paid) {
      return std::unexpected(refuse("Choose an unpaid employee expense claim"));
    }
    const std::optional<std::string>& employee = seen.live->request_input.employee_id;
    if (!employee) return std::unexpected(core::storage_error());
    return *employee;
  };
  TAVORO_TRY(check(books));
  return claimed_request_write(
      books, input.request_id, false, "request.reimburse",
      [&](BooksContext& inner) -> core::Status {
        const std::string employee = TAVORO_TRY(check(inner));
        // As with recovery, a repeated call updates the one row. No amount is stored here, unlike
        // a recovery, whose amount may differ from the cost.
        TAVORO_TRY(sql_execute(
            inner.connection,
            "INSERT INTO request_reimbursements(request_id,employee_id,enabled,"
            "note) VALUES(?,?,?,?) ON CONFLICT(request_id) DO UPDATE SET "
            "enabled=excluded.enabled,note=excluded.note",
            {input.request_id, employee, std::int64_t{input.enabled ? 1 : 0}, input.note}));
        core::Json detail = core::Json::object();
        detail["requestId"] = input.request_id;
        detail["enabled"] = input.enabled;
        detail["note"] = input.note;
        return write_audit_log(inner, kAuditRequestReimbursement, detail);
      });
}

core::Result<core::Json> request_todos(BooksContext& books) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  // The first ten characters of the clock text are its date. Parsing them turns a malformed clock
  // value into an error before it is used in comparisons.
  const std::string today = TAVORO_TRY(core::parse_iso_date(now.substr(0, 10)));
  const core::Json requests = TAVORO_TRY(list_requests(books));
  core::Json out = core::Json::array();
  for (const core::Json& view : requests) {
    const Seen seen = seen_of(view);
    const core::Json& return_by = view["input"]["returnBy"];
    if (seen.kind != RequestKind::Stock || !return_by.is_string() || !seen.live) continue;
    // ISO dates sort as text in calendar order. With today at 2024-03-05, a return date of
    // 2024-03-04 is overdue and 2024-03-05 is not yet.
    if (!(return_by.get<std::string>() < today) || seen.live->returned) continue;
    const std::string id = view["id"].get<std::string>();
    const bool in_run = TAVORO_TRY(find_request_payroll_run(books, id));
    // Stock already deducted by a payroll run is settled, so it is left out although it was not
    // returned.
    if (in_run) continue;
    // An enabled recovery does not take the request off the list. It just sets deductionEnabled,
    // since the deduction is planned but not yet made.
    const std::optional<RowMap> enabled = TAVORO_TRY(query_first_row(
        books.connection,
        "SELECT 1 AS found FROM request_recoveries WHERE request_id=? AND enabled=1", {id}));
    core::Json todo = core::Json::object();
    todo["requestId"] = id;
    todo["employeeId"] = request_text(seen.employee_id);
    todo["returnBy"] = return_by;
    todo["cost"] = seen.live->cost;
    todo["deductionEnabled"] = enabled.has_value();
    out.push_back(std::move(todo));
  }
  return out;
}

}  // namespace tavoro::db
