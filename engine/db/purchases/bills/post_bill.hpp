// The purchase posting: one journal entry that debits what was bought (stock,
// expense, asset, goods received not billed) and input VAT, and credits
// payables for the supplier, with the entry's VAT analysis. Bills post through
// it when issued, goods receipts when goods arrive against an order.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/dims.hpp"
#include "core/entry_source.hpp"
#include "core/error.hpp"
#include "core/money.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {

inline constexpr std::string_view kReceivedNotBilledAccountId =
    "tavoro-purchases-received-not-billed";
inline constexpr std::string_view kPurchaseTotalTooSmall = "Enter the amount paid, with its VAT";

// One debit of the entry that is not a stock receipt (a credit when negative).
struct JournalLineDraft {
  std::string account_id;
  std::string memo;
  core::Amount amount = 0;
  core::Dims dims;

  bool operator==(const JournalLineDraft&) const = default;
};

// Goods that enter stock with the posting, at a unit cost.
struct StockLine {
  std::string item_id;
  double quantity = 0;
  core::Amount unit_cost = 0;
  core::Amount net = 0;
  core::Dims dims;

  bool operator==(const StockLine&) const = default;
};

// The tax figures of one bill line, in line order.
struct LineTax {
  core::Amount net = 0;
  core::Amount vat = 0;
  std::int64_t rate_bps = 0;
  core::TaxClass tax_class = core::TaxClass::Standard;
  core::Dims dims;

  bool operator==(const LineTax&) const = default;
};

// What a document adds to its posting: payables split by the lines'
// dimensions, and the entry's source with the number as its reference.
struct PostingDetail {
  std::string document_number;
  core::Dims document_dims;
  core::EntrySource source = core::EntrySource::Bill;
};

// The header of one purchase posting.
struct PurchasePosting {
  std::string date;
  std::string memo;
  std::string payables_account_id;
  std::optional<std::string> contact_id;  // carried by every payables line
  std::optional<std::string> note;        // the stock moves' note
  bool stock_flag = false;                // the stock moves are reported to eTIMS
  // Goods going out (a return to the supplier) mirror the whole posting.
  StockMoveKind kind = StockMoveKind::Purchase;
  std::optional<PostingDetail> detail;
};

// Posts the entry inside the caller's write and answers its id: stock lines,
// then the journal drafts that are not zero, then one input VAT line per line
// that carries VAT, then payables (per dims group, in ascending key order, when
// a document gives its detail). A system posting, never held for approval.
// Lines whose nets and VAT sum below 1 are refused with kPurchaseTotalTooSmall.
// The stock lines are first recorded in a savepoint that is always rolled
// back, to learn the lines their movements post; then recorded for real
// against the entry, their lines held to the trial's, the pending batch
// choices seen alike by both.
core::Result<std::string> post_bill_lines(BooksContext& books, const PurchasePosting& posting,
                                          std::span<const StockLine> stock,
                                          std::span<const JournalLineDraft> journal,
                                          std::span<const LineTax> taxes);

// The id of account 2095 "Goods received, not billed", which goods receipts
// credit and bills clear; inserted into the chart the first time it is asked
// for, inside the caller's write.
core::Result<std::string> received_not_billed_account(BooksContext& books);

// The compact JSON the payables of a posting are grouped and ordered by:
// {"branchId":…,"departmentId":…,"projectId":…}, an absent id as null.
std::string purchase_dims_group_key(const core::Dims& dims);

}  // namespace tavoro::db
