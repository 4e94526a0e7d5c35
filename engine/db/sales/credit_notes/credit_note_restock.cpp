// The goods a credit note takes back go back into stock at the cost they left
// at: the invoice's sale moves of each item are undone oldest first, past what
// earlier credit notes already brought back.
#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/sales/credit_notes/credit_note_record.hpp"
#include "db/sales/credit_notes/credit_notes.hpp"
#include "db/stock/stock.hpp"
#include "db/tax_links/etims_outbox.hpp"

namespace tavoro::db {
namespace {

const AuditAction kAuditStockReturnUntracked{"stock.return_untracked", kAuditOpen};
const AuditAction kAuditEtimsCreditQtyClamped{"etims.credit_qty_clamped", kAuditOpen};

// Ceiling for the summed quantity of one item and branch; a larger sum is cut down to it, not
// refused.
constexpr double kMostRestockQuantity = 1'000'000'000;

// Falls back to the unrounded figure when core::round_quantity gives no value, so callers need no
// error path.
double round3(double quantity) {
  return core::round_quantity(quantity).value_or(quantity);
}

// What already came back to stock of the item on the invoice: its signed
// fiscal credit notes KRA completed, and the restocked lines of its live ones.
core::Result<double> already_restocked(BooksContext& books, const Invoice& invoice,
                                       const std::string& item_id,
                                       const std::vector<CreditNote>& earlier) {
  double back =
      TAVORO_TRY(etims_outbox_credited_quantity(books, invoice.id, item_id, true, std::nullopt));
  for (const CreditNote& note : earlier) {
    for (const CreditNoteLine& line : note.lines) {
      // A line counts only when its restock flag is set and true; an absent flag means the goods
      // did not come back.
      if (line.item_id == item_id && line.restock.value_or(false)) back += line.quantity;
    }
  }
  return round3(back);
}

// Holds a reference and two views, so it must not outlive the arguments of restock_credited_lines.
struct Restock {
  const Invoice& invoice;
  std::string_view date;
  std::string_view memo;
  bool etims = false;
};

// Takes back part of one sale move of a tracked item. `returned` is how much of that move came
// back before and `take` how much comes back now; the true-up share is worked out from both.
// Journal lines gather in `lines` and are left for the caller to post.
core::Status return_tracked(BooksContext& books, const Restock& restock, const StockMove& sale,
                            const std::optional<std::string>& branch, double returned, double take,
                            std::vector<core::JournalLine>& lines) {
  const core::Amount share = TAVORO_TRY(sale_true_up_share(books, sale, returned, take));
  const StockItem item = TAVORO_TRY(get_stock_item(books, sale.item_id));
  NewStockMove back;
  back.kind = StockMoveKind::ReturnIn;
  back.dims = sale.dims;
  // A group without a branch returns the goods under the branch they were sold from.
  if (branch) back.dims.branch = branch;
  back.date = std::string(restock.date);
  back.quantity = take;
  back.unit_cost = sale.unit_cost;
  back.note = std::string(restock.memo);
  back.invoice_id = restock.invoice.id;
  back.etims = restock.etims;
  TAVORO_TRY(record_stock_move(books, item, back, sale.counter_account_id));
  return restock_true_up(books, item.id, share, restock.date, restock.memo, restock.invoice.id,
                         lines);
}

// Unlike the tracked path, this records no stock move itself: it posts an entry for each sale move
// at once, and the audit row keeps the quantity and cost.
core::Status return_untracked(BooksContext& books, const Restock& restock, const StockMove& sale,
                              double take) {
  const std::vector<core::JournalLine> lines =
      TAVORO_TRY(untracked_return_lines(books, sale, take));
  TAVORO_TRY(post_merged_stock_entry(books, restock.date, restock.memo, restock.invoice.id, lines,
                                     core::EntrySource::Invoice));
  core::Json detail = core::Json::object();
  detail["invoiceId"] = restock.invoice.id;
  detail["itemId"] = sale.item_id;
  detail["quantity"] = take;
  detail["unitCost"] = sale.unit_cost;
  detail["note"] = std::string(restock.memo);
  return write_audit_log(books, kAuditStockReturnUntracked, detail);
}

}  // namespace

core::Status restock_credited_lines(BooksContext& books, const Invoice& invoice,
                                    std::string_view date, std::string_view memo,
                                    const std::vector<RestockLine>& lines, bool etims) {
  // Grouped by item, then branch (none first), as the returns are made.
  std::map<std::pair<std::string, std::optional<std::string>>, double> groups;
  for (const RestockLine& line : lines) {
    // Zero, negative, infinite and NaN quantities are dropped silently, and if nothing else
    // remains the call succeeds without touching the books.
    if (!std::isfinite(line.quantity) || line.quantity <= 0) continue;
    double& quantity = groups[{line.item_id, line.branch}];
    quantity = round3(std::min(quantity + line.quantity, kMostRestockQuantity));
  }
  if (groups.empty()) return {};
  const std::vector<CreditNote> earlier = TAVORO_TRY(list_credit_notes(books, invoice.id, {}));
  const Restock restock{invoice, date, memo, etims};
  // What this call has brought back so far of each item. `earlier` is read once and does not grow,
  // so without this a second branch group of the same item would undo the same sale units again.
  std::map<std::string, double> applied;
  for (const auto& [group, requested] : groups) {
    const auto& [item_id, branch] = group;
    const std::vector<StockMove> sales = TAVORO_TRY(invoice_sale_moves(books, invoice.id, item_id));
    // Nothing left stock for it, so nothing comes back.
    if (sales.empty()) continue;
    const StockItem item = TAVORO_TRY(get_stock_item(books, item_id));
    double back = TAVORO_TRY(already_restocked(books, invoice, item_id, earlier));
    back = round3(back + applied[item_id]);
    double open = requested;
    std::vector<core::JournalLine> group_lines;
    for (const StockMove& sale : sales) {
      // Walks past what is already back. With sale moves of 5 and 3, 6 already back and 4
      // requested, the first move has nothing left and lowers `back` to 1; the second has 2 left,
      // so 2 are taken with 1 passed as returned, and 2 stay open.
      const double left = std::max(round3(sale.quantity - back), 0.0);
      const double take = std::min(open, left);
      back = std::max(round3(back - sale.quantity), 0.0);
      if (!(take > 0)) continue;
      if (item.track_quantity) {
        TAVORO_TRY(return_tracked(books, restock, sale, branch, round3(sale.quantity - left), take,
                                  group_lines));
      } else {
        TAVORO_TRY(return_untracked(books, restock, sale, take));
      }
      open = round3(open - take);
      if (open <= 0) break;
    }
    TAVORO_TRY(post_merged_stock_entry(books, date, memo, invoice.id, group_lines,
                                       core::EntrySource::Invoice));
    applied[item_id] = round3(applied[item_id] + requested - open);
    // A quantity beyond what the sales can give back is not an error: the return stands for the
    // part applied, and the shortfall goes to the audit log.
    if (open > 0) {
      core::Json detail = core::Json::object();
      detail["invoiceId"] = invoice.id;
      detail["itemId"] = item_id;
      detail["requested"] = requested;
      detail["applied"] = round3(requested - open);
      detail["note"] = std::string(memo);
      TAVORO_TRY(write_audit_log(books, kAuditEtimsCreditQtyClamped, detail));
    }
  }
  return {};
}

}  // namespace tavoro::db
