// The cost side of an issued invoice: each line that sells a tracked item
// takes it out of stock, and the cost of all of them is posted as one entry
// that belongs to the invoice.
#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/account_role.hpp"
#include "core/line_amount.hpp"
#include "core/optional_json.hpp"
#include "core/ordering.hpp"
#include "core/result.hpp"
#include "db/base/audit.hpp"
#include "db/books/company/business_profile.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/stock/costing/cost_lines.hpp"
#include "db/stock/stock.hpp"
#include "db/stock/stock_rows.hpp"
#include "db/stock/value/stock_value.hpp"

namespace tavoro::db {
namespace {

// Turns an invoice's stock lines into stock movements and one cost entry, and works out the same
// kind of cost lines as a preview that writes nothing. Posting takes the lines in order: each is
// checked, recorded as a sale movement, and leaves its journal lines in a shared list. That list
// is then merged, posted as a single entry, and the entry's id is stored on the invoice. The
// preview records no movements, so it carries each item's remaining quantity itself from line to
// line.
const AuditAction kAuditStockInvoiceOverride{"stock.invoice_override", kAuditOpen};

constexpr std::string_view kThreeDecimals = "Stock quantities use at most three decimals";

core::Status write_override(BooksContext& books, std::string_view invoice_id,
                            const std::string& item_id, const InvoiceStockLine& line) {
  core::Json detail = core::Json::object();
  detail["invoiceId"] = std::string(invoice_id);
  detail["itemId"] = item_id;
  detail["note"] = core::optional_json(line.override_note);
  // A cost of zero given on the line stays 0 here, while null means that none was given.
  detail["unitCost"] = line.unit_cost ? core::Json(*line.unit_cost) : core::Json(nullptr);
  return write_audit_log(books, kAuditStockInvoiceOverride, detail);
}

// The recorder draws from a named batch only for an item that keeps batches;
// for any other it would drop the choice without a word, whatever it names.
core::Status check_line_batch(const StockItem& item, const InvoiceStockLine& line,
                              std::size_t line_index) {
  // Both flags must be on: an item with track_batches set but track_quantity off is refused as
  // well.
  if (!line.batch_id || (item.track_quantity && item.track_batches)) return {};
  return std::unexpected(core::invalid_input("Line " + std::to_string(line_index + 1) + ": " +
                                             item.name +
                                             " does not track batches. Turn batches on for the "
                                             "item first"));
}

}  // namespace

core::Result<std::vector<core::JournalLine>> gather_cost_lines(
    std::span<const core::JournalLine> lines) {
  std::vector<core::JournalLine> gathered;
  for (const core::JournalLine& line : lines) {
    const auto same =
        std::find_if(gathered.begin(), gathered.end(), [&](const core::JournalLine& g) {
          return g.account_id == line.account_id && g.memo == line.memo && g.dims == line.dims;
        });
    if (same == gathered.end()) {
      gathered.push_back({line.account_id, line.amount, line.memo, std::nullopt, line.dims});
    } else {
      // Lines keep their signs when added, so 500 and -200 on one key become 300. A failed
      // addition abandons the whole gathering.
      same->amount = TAVORO_TRY(core::add_amounts(same->amount, line.amount));
    }
  }
  // Zeros can be dropped only after all adding is done, since 500 and -500 on one key cancel only
  // in the sum.
  std::erase_if(gathered, [](const core::JournalLine& line) { return line.amount == 0; });
  // Each combination of account, memo and dims occurs once by now, so the order no longer depends
  // on how the input was arranged.
  std::stable_sort(gathered.begin(), gathered.end(),
                   [](const core::JournalLine& a, const core::JournalLine& b) {
                     if (a.account_id != b.account_id) return a.account_id < b.account_id;
                     // Memos are optional, and an absent one sorts before any text.
                     if (a.memo != b.memo) return a.memo < b.memo;
                     return core::dims_less(a.dims, b.dims);
                   });
  return gathered;
}

// An error on a later line returns after earlier lines have already recorded their movements;
// undoing those is left to the caller.
core::Status post_invoice_cogs(BooksContext& books, std::string_view invoice_id,
                               std::string_view number, std::string_view issue_date,
                               std::span<const InvoiceStockLine> lines) {
  const BusinessProfile profile = TAVORO_TRY(get_business_profile(books));
  std::vector<core::JournalLine> shared;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const InvoiceStockLine& line = lines[index];
    if (!line.item_id) continue;
    // Read again for every line, so a later line of the same item sees what
    // the earlier ones left.
    const StockItem item = TAVORO_TRY(get_stock_item(books, *line.item_id));
    // Comes before the skip below, so that a batch named for an item without tracked quantity is
    // refused rather than ignored.
    TAVORO_TRY(check_line_batch(item, line, index));
    if (!item.track_quantity) continue;
    if (item.archived) {
      return std::unexpected(
          core::invalid_input(item.name + " is archived. Unarchive it before selling it"));
    }
    const double quantity = TAVORO_TRY(core::parse_quantity(line.quantity));
    if (quantity == 0) return std::unexpected(core::invalid_input(kThreeDecimals));
    // Selling exactly what is on hand, 5 of 5, is no oversell. With stock already below zero, any
    // positive quantity is one.
    const bool oversells = quantity > item.quantity;
    if (oversells && !profile.allow_negative_stock && !line.confirm_oversell) {
      return std::unexpected(core::stock_confirmation_required());
    }
    std::string note(number);
    if (oversells) note += ": oversold; " + line.override_note.value_or("");
    // Any of the three is enough for an audit record, even if stock suffices. An oversell let
    // through by the profile alone, with none of them given, leaves only the movement's note.
    if (line.confirm_oversell || line.override_note || line.unit_cost) {
      TAVORO_TRY(write_override(books, invoice_id, item.id, line));
    }
    const std::string cost_of_sales = TAVORO_TRY(cost_of_sales_account_for_item(books, item));
    NewStockMove sale;
    sale.kind = StockMoveKind::Sale;
    sale.dims = line.dims;
    sale.date = std::string(issue_date);
    sale.quantity = quantity;
    // Without a cost on the line, the goods leave at the item's cost as just read.
    sale.unit_cost = line.unit_cost.value_or(item.cost);
    sale.note = std::move(note);
    sale.invoice_id = std::string(invoice_id);
    // A named batch is this one movement's to draw from; the scope withdraws
    // it again once the movement is recorded.
    std::optional<PendingBatchScope> batch;
    // The optional is declared outside this block so that the choice is still pending when the
    // movement is recorded; it ends with the loop pass.
    if (line.batch_id) {
      batch.emplace(books, std::vector<PendingBatchChoice>{
                               {item.id, BatchById{*line.batch_id, line.batch_note}}});
    }
    TAVORO_TRY(record_stock_move(books, item, sale, cost_of_sales,
                                 SharedStockLines{shared, std::nullopt}));
  }
  std::vector<core::JournalLine> gathered = TAVORO_TRY(gather_cost_lines(shared));
  // Nothing to post, as when no line sells a tracked item or the amounts cancel; the invoice's
  // cogs_entry_id is then left untouched.
  if (gathered.empty()) return {};
  core::JournalDraft draft;
  draft.date = std::string(issue_date);
  draft.memo = "Cost of goods sold: " + std::string(number);
  draft.source = core::EntrySource::Invoice;
  draft.source_ref = std::string(number);
  draft.lines = std::move(gathered);
  const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  TAVORO_TRY(sql_execute(books.connection, "UPDATE invoices SET cogs_entry_id=? WHERE id=?",
                         {entry.meta.id, std::string(invoice_id)}));
  return {};
}

// Stock may fall below zero here without a confirmation being asked for.
core::Result<std::vector<core::JournalLine>> preview_invoice_stock_lines(
    BooksContext& books, std::span<const InvoiceStockLine> lines) {
  std::vector<core::JournalLine> preview;
  std::map<std::string, double> on_hand;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const InvoiceStockLine& line = lines[index];
    if (!line.item_id) continue;
    const StockItem item = TAVORO_TRY(get_stock_item(books, *line.item_id));
    TAVORO_TRY(check_line_batch(item, line, index));
    if (!item.track_quantity) continue;
    const double quantity = TAVORO_TRY(core::parse_quantity(line.quantity));
    if (quantity == 0) return std::unexpected(core::invalid_input(kThreeDecimals));
    // Only an item's first line takes the stored quantity; later ones find what the line before
    // left. With 5 on hand and two lines of 3, the first goes from 5 to 2 and the second from 2 to
    // -1.
    const auto standing = on_hand.try_emplace(item.id, item.quantity).first;
    const double before = standing->second;
    const double remaining = round3(before - quantity);
    // Written as a negated comparison so that a NaN, which fails every comparison, is refused too.
    if (!(std::fabs(remaining) <= kMostStockQuantity)) {
      return std::unexpected(core::invalid_input(kStockQuantityLimit));
    }
    const core::Amount value_after = TAVORO_TRY(core::line_amount(remaining, item.cost));
    const core::Amount value_before = TAVORO_TRY(core::line_amount(before, item.cost));
    // Stock value changes by the difference of two whole-amount totals, which for fractional
    // quantities can differ from the quantity's own rounded value.
    const core::Amount change =
        TAVORO_TRY(core::safe_amount(core::Wide{value_after} - core::Wide{value_before}));
    const core::Amount cost =
        TAVORO_TRY(core::line_amount(quantity, line.unit_cost.value_or(item.cost)));
    // Whatever keeps the three amounts from summing to zero goes to adjustments. Selling 2 of 5 at
    // an item cost of 100 with 120 given on the line: cost is 240, change is 300 - 500 = -200, and
    // rest is -240 + 200 = -40.
    const core::Amount rest = TAVORO_TRY(core::safe_amount(-core::Wide{cost} - core::Wide{change}));
    const std::string memo = "Item " + item.id;
    // Each account is looked up only when its amount is nonzero, so a failing lookup cannot stop a
    // preview that has no use for that account.
    if (cost != 0) {
      std::string account = TAVORO_TRY(cost_of_sales_account_for_item(books, item));
      preview.push_back({std::move(account), cost, memo, std::nullopt, line.dims});
    }
    if (change != 0) {
      std::string account = TAVORO_TRY(inventory_account_for_item(books, item));
      preview.push_back({std::move(account), change, memo, std::nullopt, line.dims});
    }
    if (rest != 0) {
      std::string account =
          TAVORO_TRY(stock_role_account(books, core::AccountRole::StockAdjustments));
      preview.push_back({std::move(account), rest, memo, std::nullopt, line.dims});
    }
    standing->second = remaining;
  }
  // The lines come back ungathered, in invoice order, so two lines of one item stay separate.
  return preview;
}

}  // namespace tavoro::db
