// Closing a till session with the cash counted. The difference from the
// expected cash is the variance: a plain cashier needs a manager's PIN to close
// with one, and a non-zero variance posts a two-line journal entry between the
// money account and an income or expense account. Every check runs inside the
// close's write, so the session it finds open and the cash it expects are what
// the close stores.
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/money.hpp"
#include "core/raw_json.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/audit.hpp"
#include "db/base/store.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/pos/pos.hpp"
#include "db/pos_ops/close/close_commands.hpp"
#include "db/pos_ops/pos_ops.hpp"
#include "db/pos_ops/till_rules.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditPosSessionClose{"pos.session_close", kAuditOpen};

// Both limits count bytes, not characters. The count is measured on its compact JSON text, so
// spaces between its members cost nothing, but a plain string's two quotes do.
constexpr std::size_t kMaxNoteBytes = 4096;
constexpr std::size_t kMaxCountBytes = 4096;

// The close as the screen sends it. variance_account_id is read only when the count differs from
// the expected cash, and manager only when a cashier closes with such a difference; otherwise both
// are ignored.
struct PosCloseInput {
  std::string session_id;
  std::string date;
  std::int64_t counted_cash = 0;
  std::optional<core::RawJson> count;
  std::optional<std::string> note;
  std::optional<std::string> variance_account_id;
  std::optional<PinProof> manager;
};

constexpr auto record_fields(core::RecordTag<PosCloseInput>) {
  using R = PosCloseInput;
  // countedCash is read as a plain integer rather than an amount, so a negative count gets through
  // here and the close refuses it with its own message.
  return core::list_fields(
      core::member<&R::session_id, core::as_identifier>("sessionId"),
      core::member<&R::date, core::as_date>("date"),
      core::member<&R::counted_cash, core::as_int<std::int64_t>>("countedCash"),
      core::member<&R::count, core::as_raw>("count"), core::member<&R::note, core::as_text>("note"),
      core::member<&R::variance_account_id, core::as_identifier>("varianceAccountId"),
      core::member<&R::manager, core::as_record<PinProof>>("manager"));
}

// The account a variance posts against: the given one, which must be income or
// expense, else the uncategorised income (over) or expense (short) account.
core::Result<std::string> variance_account(BooksContext& books,
                                           const std::optional<std::string>& given,
                                           std::int64_t variance) {
  // A given account is not swapped for the default when it is unsuitable: the error ends the
  // close.
  if (given) {
    const Account account = TAVORO_TRY(get_active_account(books, *given));
    if (account.type != core::AccountType::Income && account.type != core::AccountType::Expense) {
      return std::unexpected(
          core::invalid_input("Book a cash difference to an income or expense account"));
    }
    return account.id;
  }
  // The sign picks the role: 100 over goes to uncategorised income, 50 short to uncategorised
  // expense. The caller never comes here with zero, which would count as short.
  const Account account =
      TAVORO_TRY(account_for_role(books, variance > 0 ? core::AccountRole::UncategorizedIncome
                                                      : core::AccountRole::UncategorizedExpense));
  return account.id;
}

// Posts the difference and returns the entry's id for the session row. The variance must not be
// zero. The two lines cancel out: counting 4,950 against 5,000 gives -50 on the money account and
// 50 on the expense account.
core::Result<std::string> post_variance_entry(BooksContext& books, const TillSession& session,
                                              const PosCloseInput& input, std::int64_t variance) {
  TAVORO_TRY(core::safe_amount(variance));
  const std::string account_id =
      TAVORO_TRY(variance_account(books, input.variance_account_id, variance));
  // Both lines carry the session's branch, so the difference shows under the branch where the till
  // stood.
  const core::Dims dims{
      .branch = session.branch_id, .department = std::nullopt, .project = std::nullopt};
  EntryDraft draft;
  draft.date = input.date;
  draft.memo = "Till " + session.till + " cash " + (variance > 0 ? "over" : "short") + " at close";
  draft.source = core::EntrySource::Manual;
  // The entry names the session and the session stores the entry's id, so either can be found from
  // the other.
  draft.source_ref = session.id;
  draft.lines = {
      core::JournalLine{.account_id = session.money_account_id,
                        .amount = variance,
                        .memo = "Cash count",
                        .contact_id = std::nullopt,
                        .dims = dims},
      core::JournalLine{.account_id = account_id,
                        .amount = -variance,
                        .memo = "Cash count",
                        .contact_id = std::nullopt,
                        .dims = dims},
  };
  const JournalEntry posted = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  return posted.meta.id;
}

// Closes the session in one write: input checks first, then the manager's PIN, the entry, the
// session row, the audit and the sign-out. An error from any step returns from the lambda and
// leaves the session open.
core::Result<core::Json> pos_close_session_body(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const PosCloseInput input =
      TAVORO_TRY(core::read_checked_record<PosCloseInput>(argument_at(args, 0)));
  // Declared outside the write so the report read inside it is still there afterwards; it is
  // serialized only once the write has succeeded.
  TillSessionReport closed;
  TAVORO_TRY(write_transaction(books, [&](BooksContext& c) -> core::Status {
    const TillSession session = TAVORO_TRY(get_open_till_session(c, input.session_id));
    if (input.counted_cash < 0) {
      return std::unexpected(core::invalid_input("Enter the cash counted, zero or more"));
    }
    TAVORO_TRY(core::safe_amount(input.counted_cash));
    if (input.note) TAVORO_TRY(check_text_limit(*input.note, kMaxNoteBytes));
    // Text comparison orders these dates because they are written year first at a fixed width:
    // "2024-02-29" sorts before "2024-03-01". A later day than the opening is accepted.
    if (input.date < session.opened_on) {
      return std::unexpected(
          core::invalid_input("Close the session on or after the day it opened"));
    }
    std::optional<std::string> count_text;
    if (input.count) {
      count_text = TAVORO_TRY(compact_json_text(input.count->value()));
      if (count_text->size() > kMaxCountBytes) {
        return std::unexpected(core::invalid_input("The cash count is too long"));
      }
    }
    // Counted less expected, so a positive variance is cash over: 5,100 counted against 5,000
    // gives 100, and 4,950 gives -50.
    const TillSessionReport expected = TAVORO_TRY(till_session_report(c, session.id));
    const std::int64_t variance =
        TAVORO_TRY(core::add_amounts(input.counted_cash, -expected.expected_cash));
    const ActingHand hand = TAVORO_TRY(acting_hand(c));
    // A wrong manager PIN here still counts: the guard rows are written again
    // after this write rolls back.
    std::optional<StaffPinRow> approver;
    // The PIN is tried only after the date, note and count have passed, so a refusal for one of
    // those costs no failed attempt. Roles other than cashier skip this step.
    if (variance != 0 && hand.role == TillRole::Cashier) {
      if (!input.manager) return std::unexpected(core::manager_pin_required());
      approver = TAVORO_TRY(verify_manager_pin(c, *input.manager));
    }
    // Trimming comes after the length check, so padding counts towards the limit: 4,090 bytes of
    // text with 10 spaces around it is refused.
    const std::optional<std::string> note = trim_optional_text(input.note);

    // Audit rows written while this lives also name the cashier, so it has to come before the
    // first write_audit_log.
    const TillCashierScope named(c, hand);
    if (approver) {
      TAVORO_TRY(write_audit_log(c, kAuditPosOverride,
                                 core::Json{{"kind", "close"},
                                            {"sessionId", session.id},
                                            {"variance", variance},
                                            {"managerId", approver->id},
                                            {"manager", approver->name}}));
    }
    // The entry goes first because the session row stores its id. With no variance the id stays
    // empty and is stored as NULL.
    std::optional<std::string> entry_id;
    if (variance != 0) entry_id = TAVORO_TRY(post_variance_entry(c, session, input, variance));
    const std::string now = TAVORO_TRY(clock_now_text(c));
    // closed_at is the clock's moment while closed_on is the date the user gave, and the two may
    // differ. Every closing value has to go into this one statement: once the row is closed, the
    // database refuses further updates to it.
    TAVORO_TRY(sql_execute(
        c.connection,
        "UPDATE pos_sessions SET status='closed',closed_at=?,closed_on=?,closed_by=?,"
        "counted_cash=?,expected_cash=?,variance=?,variance_entry_id=?,count_json=?,note=? "
        "WHERE id=? AND status='open'",
        {now, input.date, hand.name, input.counted_cash, expected.expected_cash, variance,
         sql_optional_text(entry_id), sql_optional_text(count_text), sql_optional_text(note),
         session.id}));
    const core::Json entry_json = entry_id ? core::Json(*entry_id) : core::Json(nullptr);
    TAVORO_TRY(write_audit_log(c, kAuditPosSessionClose,
                               core::Json{{"sessionId", session.id},
                                          {"expected", expected.expected_cash},
                                          {"counted", input.counted_cash},
                                          {"variance", variance},
                                          {"entryId", entry_json}}));
    // Clears whoever is switched in at this till. It follows the audit rows, which still need the
    // acting cashier.
    TAVORO_TRY(sign_out_till(c, session.till));
    // Read again after the update, since the earlier report still describes an open session
    // without count or variance.
    closed = TAVORO_TRY(till_session_report(c, session.id));
    return {};
  }));
  return serialize_session_report(closed);
}

}  // namespace

BindingTable session_close_bindings() {
  // The rows have static storage, so a table that points at them stays valid after the return.
  static constexpr MethodBinding kBindings[] = {{"posCloseSession", pos_close_session_body}};
  return kBindings;
}

}  // namespace tavoro::db
