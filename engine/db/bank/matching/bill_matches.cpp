/*
 * Pairs waiting money-out lines with suppliers' open bills and pays bills from a chosen line.
 * Suggesting only reads: it loads the open bills with their suppliers, prepares each once for
 * comparison, scores every line against every bill and sorts the pairs. Paying does not depend on
 * a suggestion. Inside one write transaction it checks the line, shares its amount over the bills,
 * claims the line, records the supplier payment, then posts and matches the line to that payment's
 * entry. A failure at any step passes out through `TAVORO_TRY`, so the steps stand or fall
 * together.
 */
#include "db/bank/matching/bill_matches.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "db/bank/matching/document_match.hpp"
#include "db/bank/matching/match_groups.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/sync/claims.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/rules/statement_line.hpp"
#include "db/hr_links/hr_access.hpp"
#include "db/purchases/bill_payments.hpp"
#include "db/sales/contacts/contacts.hpp"

namespace tavoro::db {

// Ties the JSON keys to the members for `read_checked_record`. `bill_ids` is optional in the
// struct, and leaving it out means something other than sending an empty list; see
// `allocate_line`. This sits outside the unnamed namespace because argument-dependent lookup
// through `PayBillInput` would not reach it there.
constexpr auto record_fields(core::RecordTag<PayBillInput>) {
  using R = PayBillInput;
  return core::fields(core::member<&R::bill_ids, core::as_list<core::as_identifier>>("billIds"),
                      core::member<&R::line_id, core::as_identifier>("lineId"),
                      core::member<&R::contact_id, core::as_identifier>("contactId"));
}

namespace {

// Answers both an empty list of ids and a named bill that is not open for this supplier.
constexpr std::string_view kChooseOpenBills = "Choose open bills for this supplier";

// `rowid` settles the order of lines on the same date, which the stable sort of the suggestions
// then keeps for equal scores.
constexpr std::string_view kMoneyOutLinesSql =
    "SELECT * FROM statement_lines WHERE status='new' AND amount<0 ORDER BY date,rowid";

// Gives back a failed Status, so `TAVORO_TRY` around it leaves the calling function whatever that
// function's own result type is.
core::Status refuse_bill_payment(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Holds its own copies of the bill and supplier, whose strings the prepared documents point into.
struct ScoredBill {
  OpenBill bill;
  Contact supplier;
};

core::Json bill_match_json(const BillMatch& match) {
  core::Json json = core::Json::object();
  json["billId"] = match.bill_id;
  json["billNumber"] = match.bill_number ? core::Json(*match.bill_number) : core::Json(nullptr);
  json["lineId"] = match.line_id;
  json["contactId"] = match.contact_id;
  json["supplierName"] =
      match.supplier_name ? core::Json(*match.supplier_name) : core::Json(nullptr);
  json["owed"] = match.owed;
  json["exact"] = match.exact;
  json["partial"] = match.partial;
  json["score"] = match.score;
  json["reasons"] = match.reasons;
  return json;
}

// What each chosen bill takes of the line, earliest due first. A bill of the
// supplier that is open and (when ids are given) named is chosen even once
// nothing is left for it, so the named ids can be checked against the choice.
core::Result<std::vector<BillAllocation>> allocate_line(const std::vector<OpenBill>& bills,
                                                        const PayBillInput& input,
                                                        core::Amount to_pay) {
  // With 5,000 to pay and bills owing 3,000, 4,000 and 1,000, the shares are 3,000 and 2,000; the
  // third bill is chosen but gets no allocation. The order of shares is simply the order of
  // `bills`.
  std::vector<BillAllocation> allocations;
  std::vector<std::string> chosen;
  core::Amount remaining = to_pay;
  for (const OpenBill& bill : bills) {
    if (bill.contact_id != input.contact_id) continue;
    if (input.bill_ids && std::ranges::find(*input.bill_ids, bill.id) == input.bill_ids->end()) {
      continue;
    }
    // Must come before the check of what remains, or a valid named bill that the money doesn't
    // reach would be refused as not open.
    chosen.push_back(bill.id);
    if (remaining <= 0) continue;
    const core::Amount share = std::min(bill.owed, remaining);
    remaining = TAVORO_TRY(core::safe_amount(core::Wide{remaining} - share));
    allocations.push_back(BillAllocation{bill.id, share});
  }
  // Without ids nothing is checked here, and a supplier with no open bills gives an empty
  // allocation. An id named twice passes and adds no second share, because the loop walks the
  // bills and not the ids.
  if (input.bill_ids) {
    const bool all_chosen = std::ranges::all_of(*input.bill_ids, [&chosen](const std::string& id) {
      return std::ranges::find(chosen, id) != chosen.end();
    });
    // The empty list needs its own test, since `all_of` is true for no elements.
    if (input.bill_ids->empty() || !all_chosen) TAVORO_TRY(refuse_bill_payment(kChooseOpenBills));
  }
  return allocations;
}

core::Result<core::Json> suggest_bill_matches_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json>) {
  const std::vector<BillMatch> matches = TAVORO_TRY(suggest_bill_matches(books));
  core::Json list = core::Json::array();
  for (const BillMatch& match : matches) list.push_back(bill_match_json(match));
  return list;
}

core::Result<core::Json> pay_bill_from_line_command(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  // The arguments are read before the permission is checked, so a malformed request is refused as
  // such for any caller.
  const auto input = TAVORO_TRY(core::read_checked_record<PayBillInput>(argument_at(args, 0)));
  TAVORO_TRY(require_hr_permission(books, "money.edit"));
  const JournalEntry entry = TAVORO_TRY(pay_bill_from_line(books, input));
  return serialize_entry(entry);
}

}  // namespace

core::Result<std::vector<BillMatch>> suggest_bill_matches(BooksContext& books) {
  const std::vector<OpenBill> open = TAVORO_TRY(list_open_bills(books));
  std::vector<BillMatch> matches;
  // With nothing to pay, the statement lines are not read at all.
  if (open.empty()) return matches;
  std::vector<ScoredBill> bills;
  for (const OpenBill& bill : open) {
    // A supplier that can't be read fails the whole call; its bill is not skipped.
    Contact supplier = TAVORO_TRY(get_contact(books, bill.contact_id));
    bills.push_back(ScoredBill{bill, std::move(supplier)});
  }
  // Prepared once `bills` is complete: the facts point into its strings.
  std::vector<PreparedDocument> documents;
  documents.reserve(bills.size());
  for (const ScoredBill& item : bills) {
    const OpenBill& bill = item.bill;
    // The supplier's own number is preferred for matching, with the bill's number as the fallback.
    // This must stay a reference to the member: a local copy would be gone when `documents` is
    // used. The match still reports `bill.number`.
    const std::optional<std::string>& number =
        bill.supplier_number ? bill.supplier_number : bill.number;
    documents.push_back(
        prepare_document(DocumentFacts{item.supplier.name, number, item.supplier.phone,
                                       bill.issue_date, bill.due_date, bill.owed}));
  }
  const auto lines = TAVORO_TRY(query_all_rows(books.connection, kMoneyOutLinesSql));
  for (const RowMap& row : lines) {
    const StoredStatementLine line = TAVORO_TRY(read_statement_line_row(row));
    // The amount is negated so that a line of -5,000 compares with a bill owing 5,000. The facts
    // are prepared once per line, then used against every bill.
    const PreparedLine facts = prepare_line(
        LineFacts{line.date, line.description, line.counterparty, line.reference, -line.amount});
    // `bills` and `documents` run in step, so the same index must mean the same bill in both.
    for (std::size_t i = 0; i < bills.size(); ++i) {
      const OpenBill& bill = bills[i].bill;
      const ScoredBill& item = bills[i];
      const std::optional<DocumentScore> scored =
          TAVORO_TRY(score_document_match(facts, documents[i]));
      if (!scored) continue;
      matches.push_back(BillMatch{bill.id, bill.number, line.id, bill.contact_id,
                                  item.supplier.name, bill.owed, scored->exact, scored->partial,
                                  scored->score, scored->reasons});
    }
  }
  std::ranges::stable_sort(
      matches, [](const BillMatch& a, const BillMatch& b) { return a.score > b.score; });
  return matches;
}

core::Result<JournalEntry> pay_bill_from_line(BooksContext& books, const PayBillInput& input) {
  // The body can return only a Status, so the entry leaves the transaction through this variable.
  std::optional<JournalEntry> paid;
  const auto body = [&](BooksContext& inner) -> core::Status {
    const StoredStatementLine line = TAVORO_TRY(get_statement_line(inner, input.line_id));
    // Checked inside the transaction that later posts the line, so a line already posted or
    // ignored is not paid from again.
    if (line.status != StatementLineStatus::New) {
      TAVORO_TRY(refuse_bill_payment("This line has already been dealt with"));
    }
    // Zero is refused along with money in, so `to_pay` is above zero from here on.
    if (line.amount >= 0)
      TAVORO_TRY(refuse_bill_payment("Only money-out lines can pay a supplier"));
    // Widened before the sign is turned, because the lowest value of a signed type has no positive
    // counterpart.
    const core::Amount to_pay = TAVORO_TRY(core::safe_amount(-core::Wide{line.amount}));
    const std::vector<OpenBill> bills = TAVORO_TRY(list_open_bills(inner));
    std::vector<BillAllocation> allocations = TAVORO_TRY(allocate_line(bills, input, to_pay));
    const std::string key = TAVORO_TRY(claim_doc_by_kind(ClaimKind::StatementLine, line.id));
    TAVORO_TRY(claim_documents(inner, {key}, "match", core::Json{{"lineId", line.id}}));
    // Date, money account and reference come from the line. The amount is the line's full amount,
    // even when the shares add up to less.
    const BillPaymentInput payment{
        input.contact_id,       line.date,      line.money_account_id, to_pay,
        std::move(allocations), line.reference, std::nullopt};
    const SupplierPayment recorded = TAVORO_TRY(record_bill_payment(inner, payment));
    JournalEntry entry = TAVORO_TRY(get_entry(inner, recorded.entry_id));
    // The line keeps the payables account as its category, marked as chosen by the user.
    const Account payables = TAVORO_TRY(account_for_role(inner, core::AccountRole::Payables));
    TAVORO_TRY(sql_execute(inner.connection,
                           "UPDATE statement_lines SET status='posted',entry_id=?,"
                           "suggested_account_id=?,suggestion_source='user' WHERE id=?",
                           {entry.meta.id, payables.id, line.id}));
    TAVORO_TRY(match_line_to_entry(inner, line.id, entry.meta.id, "match"));
    paid = std::move(entry);
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // `paid` is set as the body's last step, so it holds an entry whenever the transaction has
  // succeeded.
  return std::move(*paid);
}

BindingTable bill_match_bindings() {
  // Static, so the array outlives the call that hands out the table.
  static constexpr MethodBinding kBindings[] = {
      {"suggestBillMatches", suggest_bill_matches_command},
      {"payBillFromLine", pay_bill_from_line_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
