// The files a Kenyan business takes to iTax: the VAT3 import sheets (sales in
// Sections B and D, purchases in Section F), the list of purchases backed by a
// checked eTIMS invoice, and the worksheets of figures to type into a return.
// Every line goes through the bulk files' quoted-line writer, so a name that
// looks like a formula opens as text; lines end in CR LF as the bank files do.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::pack_ke {

// More rows than a month of any business would file; past it the caller splits.
inline constexpr std::size_t kMaxItaxFileRows = 100'000;
// Sales at this rate go to Section D; every other rate to Section B.
inline constexpr std::int64_t kSectionDRateBps = 800;

struct VatSaleRow {
  std::string customer_pin;
  std::string customer_name;
  std::optional<std::string> etr_serial;
  std::string invoice_date;  // YYYY-MM-DD
  std::string invoice_number;
  std::optional<std::string> description;
  core::Amount taxable = 0;
  core::Amount vat = 0;
  std::optional<std::string> relevant_invoice_number;
  std::optional<std::string> relevant_invoice_date;  // YYYY-MM-DD
  std::int64_t rate_bps = 0;
};

struct VatSalesFiles {
  std::string section_b;
  std::string section_d;
  std::size_t count_b = 0;
  std::size_t count_d = 0;
};

struct VatPurchaseRow {
  std::optional<std::string> type_of_purchase;
  std::string supplier_pin;
  std::string supplier_name;
  std::string invoice_date;  // YYYY-MM-DD
  std::string invoice_number;
  std::optional<std::string> description;
  std::optional<std::string> custom_entry_number;
  core::Amount taxable = 0;
  core::Amount vat = 0;
  std::optional<std::string> relevant_invoice_number;
  std::optional<std::string> relevant_invoice_date;  // YYYY-MM-DD
};

struct EtimsPurchaseRow {
  std::string supplier_pin;
  std::string supplier_name;
  std::string invoice_date;  // YYYY-MM-DD
  std::string invoice_number;
  std::string description;
  core::Amount amount = 0;
};

struct WorksheetLine {
  std::string label;
  std::optional<core::Amount> amount;  // absent for a line that only shows a rate
  std::optional<std::string> note;
};

struct Worksheet {
  std::string title;
  std::optional<std::string> from;  // YYYY-MM-DD
  std::string to;                   // YYYY-MM-DD
  std::string business;
  std::string pin;
  std::string where_on_itax;
  std::vector<std::string> summary;
  std::vector<WorksheetLine> lines;
  std::vector<std::string> notes;
};

// Header texts, in column order.
std::span<const std::string_view> vat_sales_header();
std::span<const std::string_view> vat_purchases_header();
std::span<const std::string_view> etims_purchases_header();

inline constexpr std::string_view kWorksheetPreparedNote =
    "Worksheet prepared by Tavoro from your books. Not KRA's template: type these figures into "
    "iTax. They are estimates to check before you file. Tavoro does not file returns.";

// "DD/MM/YYYY" of a YYYY-MM-DD date; any other text fails as parse_iso_date does.
core::Result<std::string> itax_date(std::string_view date);

// Shillings as iTax reads them: "-" when negative, whole shillings, "." and two
// digits of cents, no grouping (5 is "0.05", -5 is "-0.05").
core::Result<std::string> itax_amount(core::Amount amount);

// With `with_header` each file starts with the one header of Sections B and D,
// also when it has no rows.
core::Result<VatSalesFiles> build_vat_sales_files(std::span<const VatSaleRow> rows,
                                                  bool with_header);
core::Result<std::string> build_vat_purchases_file(std::span<const VatPurchaseRow> rows,
                                                   bool with_header);
core::Result<std::string> build_etims_purchases_list(std::span<const EtimsPurchaseRow> rows,
                                                     bool with_header);
core::Result<std::string> build_tax_worksheet(const Worksheet& sheet);

}  // namespace tavoro::pack_ke
