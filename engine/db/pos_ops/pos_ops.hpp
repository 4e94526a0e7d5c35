// The till's operations over the books: till sessions (opened with a float,
// closed with a counted cash figure whose difference posts to the journal),
// the session report computed afresh from the till's sales and returns, and
// the tenders a sale is paid with. It owns the tables pos_sessions, pos_sales
// and pos_returns. Who is acting at the till, staff PINs and their proofs are
// the till's people (db/pos/pos.hpp), which this domain builds on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/chart/account.hpp"

namespace tavoro::db {

// posOpenSession, posCurrentSession, posSessions, posSessionReport,
// posCloseSession, the checkout, held sale and return methods, and
// salesCheckout.
std::span<const BindingTable> pos_ops_bindings();

// ---- sessions ---------------------------------------------------------------------

enum class TillSessionStatus { Open, Closed };

// One row of pos_sessions.
struct TillSession {
  std::string id;
  std::string till;
  std::string money_account_id;
  std::optional<std::string> branch_id;
  std::string opened_at;
  std::string opened_on;
  std::string opened_by;
  std::int64_t opening_float = 0;
  TillSessionStatus status = TillSessionStatus::Open;
  std::optional<std::string> closed_at;
  std::optional<std::string> closed_by;
  std::optional<std::int64_t> counted_cash;
  std::optional<std::int64_t> expected_cash;
  std::optional<std::int64_t> variance;
  std::optional<std::string> variance_entry_id;
  std::optional<std::string> count_json;  // checked to parse when read
  std::optional<std::string> note;
};

inline constexpr std::string_view kTillSessionNotFound = "Till session not found";
inline constexpr std::string_view kTillSessionClosed =
    "This till session is closed. Open a new one";

// The session by id; none is INVALID_INPUT "Till session not found".
core::Result<TillSession> get_till_session(BooksContext& books, std::string_view id);

// get_till_session, then a closed one is INVALID_INPUT "This till session is
// closed. Open a new one". Whatever records against a session asks it first,
// inside its write.
core::Result<TillSession> get_open_till_session(BooksContext& books, std::string_view id);

// The account a till's cash, a tender or a refund goes through: live, of type
// asset, liability or equity, and not the receivables or payables account;
// else INVALID_INPUT "Choose a cash, bank or M-PESA account".
core::Result<Account> check_till_money_account(BooksContext& books, std::string_view id);

// The PosSession record: id, till, moneyAccountId, branchId, openedAt,
// openedOn, openedBy, openingFloat, status, closedAt, closedBy, countedCash,
// expectedCash, variance, varianceEntryId, count, note.
core::Json serialize_till_session(const TillSession& session);

// ---- tenders ----------------------------------------------------------------------

// In the order the report lists them.
enum class TenderKind { Cash, Mpesa, Card };

struct PosTender {
  TenderKind kind = TenderKind::Cash;
  std::string money_account_id;
  std::int64_t amount = 0;  // for cash what was handed over, before change
  std::optional<std::string> reference;
};

inline constexpr std::array<std::string_view, 3> kTenderKindWords = {"cash", "mpesa", "card"};

std::string_view tender_kind_word(TenderKind kind);

// The tender record of inputs and of tenders_json: kind, moneyAccountId, amount,
// reference (optional).
constexpr auto record_fields(core::RecordTag<PosTender>) {
  using R = PosTender;
  return core::fields(core::member<&R::kind, core::as_word<TenderKind, kTenderKindWords>>("kind"),
                      core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
                      core::member<&R::amount, core::as_amount>("amount"),
                      core::member<&R::reference, core::as_text>("reference"));
}

// A stored tenders_json read back; text that does not read as tenders is
// STORAGE_ERROR.
core::Result<std::vector<PosTender>> parse_till_tenders(std::string_view tenders_json);

// {kind, moneyAccountId, amount, reference (left out when none)}.
core::Json serialize_tender(const PosTender& tender);

// ---- the session report -----------------------------------------------------------

struct TenderTotal {
  TenderKind kind = TenderKind::Cash;
  std::uint32_t count = 0;
  std::int64_t amount = 0;  // cash net of the change given
};

struct TillSessionReport {
  TillSession session;
  std::uint32_t sales = 0;
  std::uint32_t returns = 0;
  std::int64_t sold = 0;
  std::int64_t returned = 0;
  std::int64_t discounts = 0;
  std::vector<TenderTotal> tenders;
  std::int64_t cash_refunds = 0;
  std::int64_t expected_cash = 0;
  // Fiscal returns whose credit note KRA refused while the refund stands.
  std::uint32_t failed_fiscal_returns = 0;
  std::int64_t failed_fiscal_refunds = 0;
};

// The report of the session, open or closed, from its pos_sales and pos_returns
// rows: the expected cash is the float plus the cash kept from sales less the
// refunds paid from the session's money account.
core::Result<TillSessionReport> till_session_report(BooksContext& books,
                                                    std::string_view session_id);

core::Json serialize_session_report(const TillSessionReport& report);

}  // namespace tavoro::db
