/*
 * Turns the stock lines, journal drafts and taxes of one purchase into a balanced journal entry,
 * and records the stock movements behind it. The movements need the entry's id and the entry needs
 * the movements' lines, so post_bill_lines breaks the circle with a trial: it learns the lines,
 * builds and posts the entry, then records the movements again and compares. Payables are worked
 * out last among the lines, as the amount that brings the rest to zero. Amounts are summed
 * unmirrored and take their sign as each line is drafted. The steps all write through the caller's
 * `books`, so an error from any of them has to end the caller's write.
 */
#include "db/purchases/bills/post_bill.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/account_role.hpp"
#include "core/line_amount.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/money/vat_lines.hpp"

namespace tavoro::db {
namespace {

// Indexed by the numeric value of core::TaxClass, so the order must follow the enumerators, and a
// new tax class needs its label here before it can be posted.
constexpr std::array<std::string_view, 5> kPurchaseTaxClassLabels{"Standard-rated", "Reduced rate",
                                                                  "Zero-rated", "Exempt", "No VAT"};

std::string purchase_vat_memo(core::TaxClass tax_class) {
  return "VAT " + std::string(kPurchaseTaxClassLabels[static_cast<std::size_t>(tax_class)]);
}

// An id dumps as a quoted, escaped string and an absent one as bare null, so an id spelled "null"
// still gives a different group key.
core::Json dims_key_id_json(const std::optional<std::string>& id) {
  return id ? core::Json(*id) : core::Json(nullptr);
}

// Purchase is named outright, so its answer does not depend on is_inbound_move; other kinds are
// mirrored when they are not inbound.
bool mirrors_posting(StockMoveKind kind) {
  return kind != StockMoveKind::Purchase && !is_inbound_move(kind);
}

// Mirroring turns 160 into -160. The negation is done in core::Wide and narrowed by safe_amount,
// so an out-of-range result comes back as an error.
core::Result<core::Amount> signed_amount(core::Amount amount, bool mirrored) {
  if (!mirrored) return amount;
  return core::safe_amount(-core::Wide{amount});
}

// Records every stock line as a movement whose lines go to `lines`, carrying
// `entry_id`.
core::Status record_stock_lines(BooksContext& books, const PurchasePosting& posting,
                                std::span<const StockLine> stock,
                                const std::optional<std::string>& entry_id,
                                std::vector<core::JournalLine>& lines) {
  for (const StockLine& line : stock) {
    // Read inside the loop, after the earlier lines' movements are recorded, because the same item
    // may stand on more than one line.
    const StockItem item = TAVORO_TRY(get_stock_item(books, line.item_id));
    NewStockMove move;
    move.dims = line.dims;
    move.date = posting.date;
    move.quantity = line.quantity;
    move.unit_cost = line.unit_cost;
    move.note = posting.note;
    move.contact_id = posting.contact_id;
    move.etims = posting.stock_flag;
    move.kind = posting.kind;
    // `lines` gathers the lines of all the movements, so this marks where the present one starts.
    // If the first movement added two lines, the second starts at 2 and the dims loop leaves 0 and
    // 1 alone.
    const std::size_t first = lines.size();
    TAVORO_TRY(record_stock_move(books, item, move, posting.payables_account_id,
                                 SharedStockLines{lines, entry_id}));
    // The entry carries each stock line's own dims; the movement keeps its
    // location.
    for (std::size_t i = first; i < lines.size(); ++i) lines[i].dims = line.dims;
  }
  return {};
}

// The lines the stock lines' movements would post, learnt in a savepoint that
// is always rolled back. The pending batch choices are put back afterwards,
// so the real recording sees the same ones.
core::Result<std::vector<core::JournalLine>> stock_trial_lines(BooksContext& books,
                                                               const PurchasePosting& posting,
                                                               std::span<const StockLine> stock) {
  std::vector<core::JournalLine> lines;
  if (stock.empty()) return lines;
  // A copy, taken before the trial can change the choices. They are held in a C++ vector, which a
  // database rollback does not restore.
  const std::vector<PendingBatchChoice> pending = pending_batch_choices(books);
  // Tells the two failures apart: still false means recording failed and `trial` holds the real
  // error; true means the error is the one returned on purpose below.
  bool tried = false;
  const core::Status trial = write_transaction(books, [&](BooksContext& inner) -> core::Status {
    TAVORO_TRY(record_stock_lines(inner, posting, stock, std::nullopt, lines));
    tried = true;
    // An error is what makes write_transaction roll back. `lines` is captured by reference and
    // lives outside the savepoint, so it keeps what was learnt.
    return std::unexpected(core::storage_error());
  });
  pending_batch_choices(books) = pending;
  if (!tried) return std::unexpected(trial.error());
  return lines;
}

// Compares account and amount position by position, so the same lines in another order do not
// match. Memo, contact and dims are not compared.
bool same_lines(const std::vector<core::JournalLine>& a, const std::vector<core::JournalLine>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].account_id != b[i].account_id || a[i].amount != b[i].amount) return false;
  }
  return true;
}

// Minus the sum of each dims group's lines, one payables line per group that
// does not net to zero, groups in ascending order of their key.
core::Status add_payables_by_dims(EntryDraft& draft, const PurchasePosting& posting) {
  std::map<std::string, std::pair<core::Dims, core::Amount>> groups;
  for (const core::JournalLine& line : draft.lines) {
    // try_emplace keeps the dims of the group's first line; equal keys come from equal dims, so it
    // does not matter which line supplies them.
    auto [found, inserted] =
        groups.try_emplace(purchase_dims_group_key(line.dims), line.dims, core::Amount{0});
    found->second.second = TAVORO_TRY(core::add_amounts(found->second.second, line.amount));
  }
  // Payables are added only after the sums are complete, so they are not counted in them and the
  // loop above does not run over a growing vector. Lines of 1,000 and 160 for one branch and 2,000
  // for another give credits of 1,160 and 2,000; a mirrored posting has negative sums and gets
  // debits.
  for (const auto& [key, group] : groups) {
    if (group.second == 0) continue;
    const core::Amount credit = TAVORO_TRY(core::safe_amount(-core::Wide{group.second}));
    draft.lines.push_back(
        {posting.payables_account_id, credit, std::nullopt, posting.contact_id, group.first});
  }
  return {};
}

}  // namespace

// Built by hand to fix the order of the keys. Since a quote sorts before the n of null, a group
// with an id comes before one without it when the earlier parts are equal.
std::string purchase_dims_group_key(const core::Dims& dims) {
  return "{\"branchId\":" + dims_key_id_json(dims.branch).dump() +
         ",\"departmentId\":" + dims_key_id_json(dims.department).dump() +
         ",\"projectId\":" + dims_key_id_json(dims.project).dump() + "}";
}

core::Result<std::string> post_bill_lines(BooksContext& books, const PurchasePosting& posting,
                                          std::span<const StockLine> stock,
                                          std::span<const JournalLineDraft> journal,
                                          std::span<const LineTax> taxes) {
  const bool mirrored = mirrors_posting(posting.kind);
  EntryDraft draft;
  draft.date = posting.date;
  draft.memo = posting.memo;
  const std::vector<core::JournalLine> trial = TAVORO_TRY(stock_trial_lines(books, posting, stock));
  // The sum of nets and VAT before mirroring, so a return is held to the same minimum as a
  // purchase. The trial lines and the rounding do not enter it.
  core::Amount total = 0;
  core::Amount rounding = 0;
  for (const StockLine& line : stock) {
    total = TAVORO_TRY(core::add_amounts(total, line.net));
    // Three units at a cost of 333 come to 999; against a net of 1,000 that leaves a rounding of
    // 1.
    const core::Amount at_cost = TAVORO_TRY(core::line_amount(line.quantity, line.unit_cost));
    rounding = TAVORO_TRY(core::add_amounts(rounding, line.net));
    rounding = TAVORO_TRY(core::safe_amount(core::Wide{rounding} - at_cost));
  }
  // Taken by value: the contact is set on the copy, and `trial` stays as recorded for the
  // comparison after posting.
  for (core::JournalLine line : trial) {
    if (line.account_id == posting.payables_account_id) line.contact_id = posting.contact_id;
    draft.lines.push_back(std::move(line));
  }
  for (const JournalLineDraft& line : journal) {
    total = TAVORO_TRY(core::add_amounts(total, line.amount));
    if (line.amount == 0) continue;
    const core::Amount amount = TAVORO_TRY(signed_amount(line.amount, mirrored));
    draft.lines.push_back({line.account_id, amount, line.memo, std::nullopt, line.dims});
  }
  // Looked up at the first tax that carries VAT and then reused, so a posting without VAT does not
  // need the account.
  std::optional<std::string> vat_input;
  for (const LineTax& tax : taxes) {
    total = TAVORO_TRY(core::add_amounts(total, tax.vat));
    if (tax.vat == 0) continue;
    if (!vat_input) {
      const Account account = TAVORO_TRY(account_for_role(books, core::AccountRole::VatInput));
      vat_input = account.id;
    }
    const core::Amount amount = TAVORO_TRY(signed_amount(tax.vat, mirrored));
    draft.lines.push_back(
        {*vat_input, amount, purchase_vat_memo(tax.tax_class), std::nullopt, tax.dims});
  }
  // Stock is booked at the unit cost rounded to whole minor units; what that
  // leaves of the nets goes to stock adjustments.
  if (rounding != 0) {
    const Account adjustments =
        TAVORO_TRY(account_for_role(books, core::AccountRole::StockAdjustments));
    const core::Amount amount = TAVORO_TRY(signed_amount(rounding, mirrored));
    draft.lines.push_back({adjustments.id, amount, "VAT rounding", std::nullopt,
                           posting.detail ? posting.detail->document_dims : core::Dims{}});
  }
  if (posting.detail) {
    TAVORO_TRY(add_payables_by_dims(draft, posting));
  } else {
    // The trial lines are in this sum too, so any part of them that already balances adds nothing
    // to what is owed.
    core::Amount owed = 0;
    for (const core::JournalLine& line : draft.lines) {
      owed = TAVORO_TRY(core::add_amounts(owed, line.amount));
    }
    if (owed != 0) {
      const core::Amount credit = TAVORO_TRY(core::safe_amount(-core::Wide{owed}));
      draft.lines.push_back(
          {posting.payables_account_id, credit, std::nullopt, posting.contact_id, core::Dims{}});
    }
  }
  // Tested before the entry is posted; the trial's writes are already rolled back by now.
  if (total < 1) return std::unexpected(core::invalid_input(kPurchaseTotalTooSmall));
  if (posting.detail) {
    draft.source = posting.detail->source;
    draft.source_ref = posting.detail->document_number;
  } else {
    draft.source = stock.empty() ? core::EntrySource::Quick : core::EntrySource::Stock;
  }
  const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  // The entry already holds the trial's lines, so `recorded` serves only for the comparison. A
  // mismatch is found after the entry is written, and the caller's write must be rolled back on
  // that error.
  if (!stock.empty()) {
    std::vector<core::JournalLine> recorded;
    TAVORO_TRY(record_stock_lines(books, posting, stock, entry.meta.id, recorded));
    if (!same_lines(recorded, trial)) return std::unexpected(core::storage_error());
  }
  // Each tax gives a row, even with no VAT, so the net of an exempt line reaches the analysis
  // although it has no VAT line in the entry.
  std::vector<core::CheckedVat> rows;
  rows.reserve(taxes.size());
  for (const LineTax& tax : taxes) {
    const core::Amount net = TAVORO_TRY(signed_amount(tax.net, mirrored));
    const core::Amount vat = TAVORO_TRY(signed_amount(tax.vat, mirrored));
    rows.push_back(core::CheckedVat{net, vat, tax.rate_bps, tax.tax_class});
  }
  TAVORO_TRY(insert_entry_vat(books, entry.meta.id, VatKind::Purchase, rows));
  return entry.meta.id;
}

// Looked up by its fixed id, not by its code, so later calls find the row the first one inserted.
core::Result<std::string> received_not_billed_account(BooksContext& books) {
  const std::string id(kReceivedNotBilledAccountId);
  const auto existing =
      TAVORO_TRY(query_first_row(books.connection, "SELECT 1 FROM accounts WHERE id=?", {id}));
  if (!existing) {
    TAVORO_TRY(sql_execute(books.connection,
                           "INSERT INTO accounts(id,code,name,type) "
                           "VALUES(?,'2095','Goods received, not billed','liability')",
                           {id}));
  }
  return id;
}

}  // namespace tavoro::db
