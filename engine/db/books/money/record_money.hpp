// Recording money in one step: an amount that came into or went out of a money
// account, against a category, with the VAT it contains, turned into a balanced
// entry and posted through every posting check. Money out that carries purchase
// evidence, or that is paid from the payables account, is a purchase and goes to
// the purchases side instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/journal.hpp"
#include "core/vat_amount.hpp"
#include "db/base/arg_record.hpp"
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

inline constexpr auto as_tax_class = as_word<core::TaxClass, core::kTaxClassWords>;

constexpr auto record_fields(RecordTag<core::VatIncluded>) {
  using R = core::VatIncluded;
  return list_fields(member<&R::tax_class, as_tax_class>("class"),
                     member<&R::rate_bps, as_int<std::int64_t>>("rateBps"),
                     member<&R::vat, as_amount>("vat"),
                     member<&R::override_reason, as_text>("overrideReason"));
}

constexpr auto record_fields(RecordTag<QuickEvidence>) {
  using R = QuickEvidence;
  return list_fields(member<&R::supplier_name, as_text>("supplierName"),
                     member<&R::supplier_tax_id, as_text>("supplierTaxId"),
                     member<&R::invoice_ref, as_text>("invoiceRef"));
}

constexpr auto record_fields(RecordTag<RecordMoneyInput>) {
  using R = RecordMoneyInput;
  return list_fields(
      member<&R::dims, as_record<core::Dims>>("dims"),
      member<&R::direction, as_money_direction>("direction"),
      member<&R::amount, as_amount>("amount"),
      member<&R::money_account_id, as_identifier>("moneyAccountId"),
      member<&R::category_account_id, as_identifier>("categoryAccountId"),
      member<&R::date, as_date>("date"), member<&R::memo, as_text>("memo"),
      member<&R::contact_id, as_identifier>("contactId"),
      member<&R::evidence, as_record<QuickEvidence>>("evidence"),
      member<&R::attachment_ids, as_list<as_identifier>>("attachmentIds", Presence::Optional),
      member<&R::vat, as_record<core::VatIncluded>>("vat"),
      member<&R::reference, as_text>("reference"));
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

// The posted entry; nothing is written on failure.
core::Result<core::SealedEntry> record_money(BooksContext& books, const RecordMoneyInput& input);

}  // namespace tavoro::db
