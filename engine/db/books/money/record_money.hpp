// Recording money in one step: an amount that came into or went out of a money
// account, against a category, with the VAT it contains, turned into a balanced
// entry and posted through every posting check. Money out that carries purchase
// evidence, or that is paid from the payables account, is a purchase and goes to
// the purchases side instead, which hands its recorder in (purchases sits above
// the books, so it serves recordMoney).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/arg_record.hpp"
#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"
#include "db/base/input_records.hpp"
#include "db/books/chart/account.hpp"
#include "db/books/money/vat_lines.hpp"

namespace tavoro::db {

struct QuickEvidence {
  std::optional<std::string> supplier_name;
  std::optional<std::string> supplier_tax_id;
  std::optional<std::string> invoice_ref;

  bool operator==(const QuickEvidence&) const = default;
};

struct RecordMoneyInput {
  std::optional<core::Dims> dims;
  MoneyDirection direction = MoneyDirection::In;
  core::Amount amount = 0;
  std::string money_account_id;
  std::string category_account_id;
  std::string date;
  std::optional<std::string> memo;
  std::optional<std::string> contact_id;
  std::optional<QuickEvidence> evidence;
  std::vector<std::string> attachment_ids;
  std::optional<core::VatIncluded> vat;
  std::optional<std::string> reference;

  bool operator==(const RecordMoneyInput&) const = default;
};

inline constexpr auto as_tax_class = core::as_word<core::TaxClass, core::kTaxClassWords>;

}  // namespace tavoro::db

// Records of core types are declared in core, where the reader looks for them.
namespace tavoro::core {

constexpr auto record_fields(core::RecordTag<core::VatIncluded>) {
  using R = core::VatIncluded;
  return core::list_fields(core::member<&R::tax_class, db::as_tax_class>("class"),
                           core::member<&R::rate_bps, core::as_int<std::int64_t>>("rateBps"),
                           core::member<&R::vat, core::as_amount>("vat"),
                           core::member<&R::override_reason, core::as_text>("overrideReason"));
}

}  // namespace tavoro::core

namespace tavoro::db {

constexpr auto record_fields(core::RecordTag<QuickEvidence>) {
  using R = QuickEvidence;
  return core::list_fields(core::member<&R::supplier_name, core::as_text>("supplierName"),
                           core::member<&R::supplier_tax_id, core::as_text>("supplierTaxId"),
                           core::member<&R::invoice_ref, core::as_text>("invoiceRef"));
}

constexpr auto record_fields(core::RecordTag<RecordMoneyInput>) {
  using R = RecordMoneyInput;
  return core::list_fields(
      core::member<&R::dims, core::as_record<core::Dims>>("dims"),
      core::member<&R::direction, as_money_direction>("direction"),
      core::member<&R::amount, core::as_amount>("amount"),
      core::member<&R::money_account_id, core::as_identifier>("moneyAccountId"),
      core::member<&R::category_account_id, core::as_identifier>("categoryAccountId"),
      core::member<&R::date, core::as_date>("date"), core::member<&R::memo, core::as_text>("memo"),
      core::member<&R::contact_id, core::as_identifier>("contactId"),
      core::member<&R::evidence, core::as_record<QuickEvidence>>("evidence"),
      core::member<&R::attachment_ids, core::as_list<core::as_identifier>>(
          "attachmentIds", core::Presence::Optional),
      core::member<&R::vat, core::as_record<core::VatIncluded>>("vat"),
      core::member<&R::reference, core::as_text>("reference"));
}

enum class VatSide { Output, Input };

// What check_vat_category worked out: the side, net and VAT signed by whether
// the money ran the side's usual way, and the rate and class.
struct VatAnalysis {
  VatSide side = VatSide::Output;
  core::CheckedVat checked;
};

// Refuses a VAT account as category, works out the VAT inside the amount, puts
// the net on the category line and appends the VAT line on the side's account.
core::Result<VatAnalysis> check_vat_category(BooksContext& books,
                                             std::vector<core::JournalLine>& lines,
                                             const Account& category, core::Amount signed_amount,
                                             const core::VatIncluded& vat, std::string_view date);

// After the entry is posted: its VAT analysis row on the side's kind, and the
// audit of a VAT the user fixed away from the one worked out of the amount.
core::Status write_entry_vat(BooksContext& books, std::string_view entry_id,
                             const VatAnalysis& analysis, core::Amount amount,
                             const core::VatIncluded& vat);

// Books money out that is a purchase: a bill with its payment, which belongs to
// the purchases side above the books; whoever serves the method hands it in.
// It runs inside record_money's write, after the record's own checks, with
// both accounts loaded.
class MoneyPurchaseRecorder {
 public:
  // The entry to answer for the record.
  virtual core::Result<core::SealedEntry> record_purchase(
      BooksContext& books, const RecordMoneyInput& input, const Account& money_account,
      const Account& category_account) const = 0;

 protected:
  MoneyPurchaseRecorder() = default;
  MoneyPurchaseRecorder(const MoneyPurchaseRecorder&) = default;
  MoneyPurchaseRecorder& operator=(const MoneyPurchaseRecorder&) = default;
  ~MoneyPurchaseRecorder() = default;
};

// The posted entry; nothing is written on failure.
core::Result<core::SealedEntry> record_money(BooksContext& books, const RecordMoneyInput& input,
                                             const MoneyPurchaseRecorder& purchases);

}  // namespace tavoro::db
