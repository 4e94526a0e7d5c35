#include "db/purchases/bills/post_bill.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/account_role.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/journal/entry_writer.hpp"
#include "db/books/money/vat_lines.hpp"

namespace tavoro::db {
namespace {

constexpr std::array<std::string_view, 5> kPurchaseTaxClassLabels{"Standard-rated", "Reduced rate",
                                                                  "Zero-rated", "Exempt", "No VAT"};

std::string purchase_vat_memo(core::TaxClass tax_class) {
  return "VAT " + std::string(kPurchaseTaxClassLabels[static_cast<std::size_t>(tax_class)]);
}

core::Json dims_key_id_json(const std::optional<std::string>& id) {
  return id ? core::Json(*id) : core::Json(nullptr);
}

// The journal lines the stock moves of the posting would make. No stock item
// can exist before the stock ledger lands (every line naming one is refused by
// the line checks), so a posting that still carries stock lines is refused the
// same way; the trial in a rolled-back savepoint comes with the ledger.
core::Result<std::vector<core::JournalLine>> stock_trial_lines(std::span<const StockLine> stock) {
  if (!stock.empty()) return std::unexpected(core::invalid_input("Stock item not found"));
  return std::vector<core::JournalLine>{};
}

// Minus the sum of each dims group's lines, one payables line per group that
// does not net to zero, groups in ascending order of their key.
core::Status add_payables_by_dims(EntryDraft& draft, const PurchasePosting& posting) {
  std::map<std::string, std::pair<core::Dims, core::Amount>> groups;
  for (const core::JournalLine& line : draft.lines) {
    auto [found, inserted] =
        groups.try_emplace(purchase_dims_group_key(line.dims), line.dims, core::Amount{0});
    found->second.second = TAVORO_TRY(core::add_amounts(found->second.second, line.amount));
  }
  for (const auto& [key, group] : groups) {
    if (group.second == 0) continue;
    const core::Amount credit = TAVORO_TRY(core::safe_amount(-core::Wide{group.second}));
    draft.lines.push_back(
        {posting.payables_account_id, credit, std::nullopt, posting.contact_id, group.first});
  }
  return {};
}

}  // namespace

std::string purchase_dims_group_key(const core::Dims& dims) {
  return "{\"branchId\":" + dims_key_id_json(dims.branch).dump() +
         ",\"departmentId\":" + dims_key_id_json(dims.department).dump() +
         ",\"projectId\":" + dims_key_id_json(dims.project).dump() + "}";
}

core::Result<std::string> post_bill_lines(BooksContext& books, const PurchasePosting& posting,
                                          std::span<const StockLine> stock,
                                          std::span<const JournalLineDraft> journal,
                                          std::span<const LineTax> taxes) {
  EntryDraft draft;
  draft.date = posting.date;
  draft.memo = posting.memo;
  std::vector<core::JournalLine> trial = TAVORO_TRY(stock_trial_lines(stock));
  core::Amount total = 0;
  for (const StockLine& line : stock) total = TAVORO_TRY(core::add_amounts(total, line.net));
  for (core::JournalLine& line : trial) {
    if (line.account_id == posting.payables_account_id) line.contact_id = posting.contact_id;
    draft.lines.push_back(std::move(line));
  }
  for (const JournalLineDraft& line : journal) {
    total = TAVORO_TRY(core::add_amounts(total, line.amount));
    if (line.amount == 0) continue;
    draft.lines.push_back({line.account_id, line.amount, line.memo, std::nullopt, line.dims});
  }
  std::optional<std::string> vat_input;
  for (const LineTax& tax : taxes) {
    total = TAVORO_TRY(core::add_amounts(total, tax.vat));
    if (tax.vat == 0) continue;
    if (!vat_input) {
      const Account account = TAVORO_TRY(account_for_role(books, core::AccountRole::VatInput));
      vat_input = account.id;
    }
    draft.lines.push_back(
        {*vat_input, tax.vat, purchase_vat_memo(tax.tax_class), std::nullopt, tax.dims});
  }
  // The "VAT rounding" line of stock bought at a rounded unit cost goes here,
  // with the stock ledger: until then there are no stock lines to round.
  if (posting.detail) {
    TAVORO_TRY(add_payables_by_dims(draft, posting));
  } else {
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
  if (total < 1) return std::unexpected(core::invalid_input(kPurchaseTotalTooSmall));
  if (posting.detail) {
    draft.source = posting.detail->source;
    draft.source_ref = posting.detail->document_number;
  } else {
    draft.source = stock.empty() ? core::EntrySource::Quick : core::EntrySource::Stock;
  }
  const JournalEntry entry = TAVORO_TRY(post_entry_with_approval(books, std::move(draft)));
  std::vector<core::CheckedVat> rows;
  rows.reserve(taxes.size());
  for (const LineTax& tax : taxes) {
    rows.push_back(core::CheckedVat{tax.net, tax.vat, tax.rate_bps, tax.tax_class});
  }
  TAVORO_TRY(insert_entry_vat(books, entry.meta.id, VatKind::Purchase, rows));
  return entry.meta.id;
}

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
