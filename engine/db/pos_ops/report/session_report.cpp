// The till session report, computed afresh from the session's sales and
// returns on every read (only a close stores its expected cash). Change is
// taken off cash tenders only, in the order they were stored, so M-PESA and
// card amounts count whole; refunds paid from the session's own money account
// come out of the drawer, refunds to any other account do not.
#include <map>
#include <nlohmann/json.hpp>

#include "core/arg_record.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/pos_ops/checkout/till_sales.hpp"
#include "db/pos_ops/pos_ops.hpp"
#include "db/pos_ops/report/report_commands.hpp"

namespace tavoro::db {
namespace {

// One slot for each tender kind in till_session_report. The map creates a slot the first time a
// kind turns up, and these defaults make it start from zero.
struct RunningTotal {
  std::uint32_t count = 0;
  std::int64_t amount = 0;
};

// Narrows a row count to the report's 32-bit fields. A count that does not fit is a storage error,
// because a plain cast would wrap round to a small, believable number.
core::Result<std::uint32_t> counted(std::size_t rows) {
  if (rows > UINT32_MAX) return std::unexpected(core::storage_error());
  return static_cast<std::uint32_t>(rows);
}

// The id is checked before the books are read, so an empty one is refused as a bad argument and an
// unknown one as a missing session. The JSON is built only once the whole report has succeeded.
core::Result<core::Json> pos_session_report_body(BooksContext& books, std::string_view,
                                                 std::span<const core::Json> args) {
  const std::string id = TAVORO_TRY(parse_id_arg(argument_at(args, 0)));
  const TillSessionReport report = TAVORO_TRY(till_session_report(books, id));
  return serialize_session_report(report);
}

}  // namespace

// The enum value is the index into kTenderKindWords, so both must keep the same order. The same
// array turns words back into kinds when tenders are read, and a word moved on its own would
// relabel stored tenders.
std::string_view tender_kind_word(TenderKind kind) {
  return kTenderKindWords[static_cast<std::size_t>(kind)];
}

// All or nothing: one unreadable tender fails the whole text, since a shortened list would
// understate the takings. The reader's own field error is replaced by STORAGE_ERROR because the
// text comes from the books and not from the caller. An empty array is valid and gives no tenders.
core::Result<std::vector<PosTender>> parse_till_tenders(std::string_view tenders_json) {
  const core::Json parsed = core::parse_json(tenders_json);
  if (parsed.is_discarded() || !parsed.is_array()) return std::unexpected(core::storage_error());
  std::vector<PosTender> tenders;
  for (const core::Json& item : parsed) {
    core::Result<PosTender> tender = core::read_record<PosTender>(item);
    if (!tender) return std::unexpected(core::storage_error());
    tenders.push_back(std::move(*tender));
  }
  return tenders;
}

core::Json serialize_tender(const PosTender& tender) {
  core::Json out = core::Json::object();
  out["kind"] = tender_kind_word(tender.kind);
  out["moneyAccountId"] = tender.money_account_id;
  out["amount"] = tender.amount;
  if (tender.reference) out["reference"] = *tender.reference;
  return out;
}

// The session is read first because its float and money account are needed further down, and an
// unknown id stops here. Any row that cannot be read or added fails the report, so partial totals
// are not returned.
core::Result<TillSessionReport> till_session_report(BooksContext& books,
                                                    std::string_view session_id) {
  TillSessionReport report;
  report.session = TAVORO_TRY(get_till_session(books, session_id));
  const std::vector<RowMap> sales = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT tenders_json,cash_in,change_due,total,discount FROM pos_sales WHERE session_id=?",
      {std::string(session_id)}));
  report.sales = TAVORO_TRY(counted(sales.size()));
  std::int64_t cash_in = 0;
  std::map<TenderKind, RunningTotal> by_kind;
  for (const RowMap& sale : sales) {
    const std::int64_t total = TAVORO_TRY(row_int(sale, "total"));
    TAVORO_TRY(core::safe_amount(total));
    report.sold = TAVORO_TRY(core::add_amounts(report.sold, total));
    const std::int64_t discount = TAVORO_TRY(row_int(sale, "discount"));
    TAVORO_TRY(core::safe_amount(discount));
    report.discounts = TAVORO_TRY(core::add_amounts(report.discounts, discount));
    // This column already has the change taken off: 1,000 handed over for a sale of 950 is stored
    // as 950. The expected cash rests on this column, while the cash tender total below is worked
    // out separately from the tenders and the change.
    const std::int64_t sale_cash = TAVORO_TRY(row_int(sale, "cash_in"));
    cash_in = TAVORO_TRY(core::add_amounts(cash_in, sale_cash));
    // Starts again for each sale, so change left over from one sale cannot reduce the tenders of
    // the next.
    std::int64_t change_left = TAVORO_TRY(row_int(sale, "change_due"));
    const std::string_view tenders_json = TAVORO_TRY(row_str(sale, "tenders_json"));
    const std::vector<PosTender> tenders = TAVORO_TRY(parse_till_tenders(tenders_json));
    for (const PosTender& tender : tenders) {
      std::int64_t amount = tender.amount;
      if (tender.kind == TenderKind::Cash) {
        // Takes as much change as this tender can bear and leaves the rest for the next. With
        // tenders of 200 and 500 and 300 change, the first gives up 200 and becomes 0, the second
        // gives up 100 and becomes 400. The floor of zero keeps a negative figure from raising the
        // tender.
        const std::int64_t taken = std::max<std::int64_t>(0, std::min(change_left, amount));
        amount -= taken;
        change_left -= taken;
      }
      TAVORO_TRY(core::safe_amount(amount));
      RunningTotal& kind = by_kind[tender.kind];
      // A cash tender wholly used up by change still counts as one tender, with an amount of 0.
      ++kind.count;
      kind.amount = TAVORO_TRY(core::add_amounts(kind.amount, amount));
    }
  }

  const std::vector<RowMap> returns = TAVORO_TRY(query_all_rows(
      books.connection, "SELECT amount,refund_account_id FROM pos_returns WHERE session_id=?",
      {std::string(session_id)}));
  report.returns = TAVORO_TRY(counted(returns.size()));
  for (const RowMap& row : returns) {
    const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
    TAVORO_TRY(core::safe_amount(amount));
    report.returned = TAVORO_TRY(core::add_amounts(report.returned, amount));
    const std::string_view account = TAVORO_TRY(row_str(row, "refund_account_id"));
    // Every refund is in the returned total, but only those from the session's own account reach
    // cash_refunds and so lower the expected cash.
    if (account == report.session.money_account_id) {
      report.cash_refunds = TAVORO_TRY(core::add_amounts(report.cash_refunds, amount));
    }
  }

  // SUM over no rows is NULL in SQL, so COALESCE turns it into 0 that row_int can read. The
  // appended condition joins a query in which pos_returns is named r. These refunds are reported
  // on their own and are not taken out of the returned total or the cash refunds.
  const std::optional<RowMap> failed = TAVORO_TRY(query_first_row(
      books.connection,
      std::string("SELECT count(*) AS n,COALESCE(SUM(r.amount),0) AS amount FROM pos_returns r "
                  "WHERE r.session_id=? AND ") +
          std::string(failed_fiscal_return_sql()),
      {std::string(session_id)}));
  if (failed) {
    const std::int64_t count = TAVORO_TRY(row_int(*failed, "n"));
    report.failed_fiscal_returns = TAVORO_TRY(counted(static_cast<std::size_t>(count)));
    const std::int64_t amount = TAVORO_TRY(row_int(*failed, "amount"));
    report.failed_fiscal_refunds = TAVORO_TRY(core::safe_amount(amount));
  }

  const std::int64_t with_float =
      TAVORO_TRY(core::add_amounts(report.session.opening_float, cash_in));
  // For example, a float of 5,000 with 1,000 cash kept and 300 refunded gives 5,700.
  report.expected_cash = TAVORO_TRY(core::add_amounts(with_float, -report.cash_refunds));
  // The map is sorted by enum value, which yields cash, mpesa, card whatever order the sales came
  // in. A kind nobody paid with has no entry at all, not one of zero.
  for (const auto& [kind, total] : by_kind) {
    report.tenders.push_back(
        TenderTotal{.kind = kind, .count = total.count, .amount = total.amount});
  }
  return report;
}

core::Json serialize_session_report(const TillSessionReport& report) {
  core::Json tenders = core::Json::array();
  for (const TenderTotal& total : report.tenders) {
    tenders.push_back(core::Json{
        {"kind", tender_kind_word(total.kind)}, {"count", total.count}, {"amount", total.amount}});
  }
  core::Json out = core::Json::object();
  out["session"] = serialize_till_session(report.session);
  out["sales"] = report.sales;
  out["returns"] = report.returns;
  out["sold"] = report.sold;
  out["returned"] = report.returned;
  out["discounts"] = report.discounts;
  out["tenders"] = std::move(tenders);
  out["cashRefunds"] = report.cash_refunds;
  out["expectedCash"] = report.expected_cash;
  out["failedFiscalReturns"] = report.failed_fiscal_returns;
  out["failedFiscalRefunds"] = report.failed_fiscal_refunds;
  return out;
}

BindingTable session_report_bindings() {
  static constexpr MethodBinding kBindings[] = {{"posSessionReport", pos_session_report_body}};
  return kBindings;
}

}  // namespace tavoro::db
