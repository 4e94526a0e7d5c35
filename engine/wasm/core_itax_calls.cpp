// The Kenyan pack's iTax files and purchase-evidence rules in the core module, so
// the tax screen downloads files and checks purchases by the pack's own rules.
// Rows and purchases are read leniently (the screens pass their wider records);
// the records made only for these calls refuse members they do not know.
#include <nlohmann/json.hpp>
#include <vector>

#include "core/arg_record.hpp"
#include "core/result.hpp"
#include "pack-ke/itax_files.hpp"
#include "pack-ke/purchase_evidence.hpp"
#include "wasm/core_calls.hpp"
#include "wasm/module_args.hpp"

// The member lists sit beside the pack's records, where the reader looks for them.
namespace tavoro::pack_ke {

// Pairs each JSON member name with the row field it fills and the reader that checks it. A field
// held as std::optional may be left out or null: the tests send sales without etrSerial and with a
// null relevantInvoiceNumber, while a row without customerPin is refused. The return type is
// deduced, so this must be defined before anything reads the record.
static constexpr auto record_fields(core::RecordTag<VatSaleRow>) {
  using R = VatSaleRow;
  // Amounts are whole minor units, so 10000 is written to the file as 100.00, and a fractional 1.5
  // is refused. The dates are read here as plain text; a badly written one passes this step and is
  // refused when the file is built.
  return core::fields(
      core::member<&R::customer_pin, core::as_text>("customerPin"),
      core::member<&R::customer_name, core::as_text>("customerName"),
      core::member<&R::etr_serial, core::as_text>("etrSerial"),
      core::member<&R::invoice_date, core::as_text>("invoiceDate"),
      core::member<&R::invoice_number, core::as_text>("invoiceNumber"),
      core::member<&R::description, core::as_text>("description"),
      core::member<&R::taxable, wasm::read_amount_value>("taxable"),
      core::member<&R::vat, wasm::read_amount_value>("vat"),
      core::member<&R::relevant_invoice_number, core::as_text>("relevantInvoiceNumber"),
      core::member<&R::relevant_invoice_date, core::as_text>("relevantInvoiceDate"),
      core::member<&R::rate_bps, wasm::read_integer>("rateBps"));
}

// Unlike a sale row this has no rateBps, because the purchases go into one file and are not split
// by rate.
static constexpr auto record_fields(core::RecordTag<VatPurchaseRow>) {
  using R = VatPurchaseRow;
  return core::fields(
      core::member<&R::type_of_purchase, core::as_text>("typeOfPurchase"),
      core::member<&R::supplier_pin, core::as_text>("supplierPin"),
      core::member<&R::supplier_name, core::as_text>("supplierName"),
      core::member<&R::invoice_date, core::as_text>("invoiceDate"),
      core::member<&R::invoice_number, core::as_text>("invoiceNumber"),
      core::member<&R::description, core::as_text>("description"),
      core::member<&R::custom_entry_number, core::as_text>("customEntryNumber"),
      core::member<&R::taxable, wasm::read_amount_value>("taxable"),
      core::member<&R::vat, wasm::read_amount_value>("vat"),
      core::member<&R::relevant_invoice_number, core::as_text>("relevantInvoiceNumber"),
      core::member<&R::relevant_invoice_date, core::as_text>("relevantInvoiceDate"));
}

// Holds a single amount where the VAT rows hold taxable and vat, so a VAT purchase row passed here
// by mistake is refused for lacking amount.
static constexpr auto record_fields(core::RecordTag<EtimsPurchaseRow>) {
  using R = EtimsPurchaseRow;
  return core::fields(core::member<&R::supplier_pin, core::as_text>("supplierPin"),
                      core::member<&R::supplier_name, core::as_text>("supplierName"),
                      core::member<&R::invoice_date, core::as_text>("invoiceDate"),
                      core::member<&R::invoice_number, core::as_text>("invoiceNumber"),
                      core::member<&R::description, core::as_text>("description"),
                      core::member<&R::amount, wasm::read_amount_value>("amount"));
}

// The amount may be null for a line that carries only words, such as a rate; it is then written as
// an empty cell, whereas 0 is written as 0.00.
static constexpr auto record_fields(core::RecordTag<WorksheetLine>) {
  using L = WorksheetLine;
  return core::fields(core::member<&L::label, core::as_text>("label"),
                      core::member<&L::amount, wasm::read_amount_value>("amount"),
                      core::member<&L::note, core::as_text>("note"));
}

// Presence::Optional lets accountCode and informal be left out, so a purchase that says nothing
// about informal is still accepted.
static constexpr auto record_fields(core::RecordTag<EvidencePurchase>) {
  using P = EvidencePurchase;
  return core::fields(
      core::member<&P::account_code, core::as_text>("accountCode", core::Presence::Optional),
      core::member<&P::supplier_pin, core::as_text>("supplierPin"),
      core::member<&P::invoice_ref, core::as_text>("invoiceRef"),
      core::member<&P::informal, core::as_bool>("informal", core::Presence::Optional));
}

// An invoice that is still waiting has just raisedOn; approvedOn and rejectedOn may be absent or
// null. Read strictly, so a misspelt date name is an error and not a silently missing date.
static constexpr auto record_fields(core::RecordTag<BiiDates>) {
  using D = BiiDates;
  return core::fields(core::member<&D::raised_on, core::as_text>("raisedOn"),
                      core::member<&D::approved_on, core::as_text>("approvedOn"),
                      core::member<&D::rejected_on, core::as_text>("rejectedOn"));
}

// businessPin may be left out; the message is then built without it.
static constexpr auto record_fields(core::RecordTag<SupplierAsk>) {
  using A = SupplierAsk;
  return core::fields(core::member<&A::supplier, core::as_text>("supplier"),
                      core::member<&A::business, core::as_text>("business"),
                      core::member<&A::amount, wasm::read_amount_value>("amount"),
                      core::member<&A::date, core::as_text>("date"),
                      core::member<&A::business_pin, core::as_text>("businessPin"));
}

// The amount and the date are required: a reminder without them gets the check-fields error.
static constexpr auto record_fields(core::RecordTag<SellerReminder>) {
  using R = SellerReminder;
  return core::fields(core::member<&R::seller, core::as_text>("seller"),
                      core::member<&R::business, core::as_text>("business"),
                      core::member<&R::amount, wasm::read_amount_value>("amount"),
                      core::member<&R::date, core::as_text>("date"));
}

}  // namespace tavoro::pack_ke

namespace tavoro::wasm::core_calls {
namespace {

// A chart has far fewer accounts than this.
constexpr std::size_t kMaxExemptCodes = 10'000;

// Shared by the worksheet and the estimate, so a change to its members alters what both calls
// accept.
struct PeriodArg {
  // Optional, unlike the end: a period may be given by its last day alone.
  std::optional<std::string> from;
  std::string to;
};

constexpr auto record_fields(core::RecordTag<PeriodArg>) {
  return core::fields(core::member<&PeriodArg::from, core::as_text>("from"),
                      core::member<&PeriodArg::to, core::as_text>("to"));
}

// Holds the sheet as the caller sends it, with the period nested; tax_worksheet flattens it into
// the pack's Worksheet.
struct WorksheetArg {
  std::string title;
  PeriodArg period;
  std::string business;
  std::string pin;
  std::string where_on_itax;
  std::vector<std::string> summary;
  std::vector<pack_ke::WorksheetLine> lines;
  std::vector<std::string> notes;
};

// The nested period and lines are read by their own member lists, as strictly or leniently as
// as_record does it. Adding a member to WorksheetArg without a row here leaves it at its default.
constexpr auto record_fields(core::RecordTag<WorksheetArg>) {
  using W = WorksheetArg;
  return core::fields(
      core::member<&W::title, core::as_text>("title"),
      core::member<&W::period, core::as_record<PeriodArg>>("period"),
      core::member<&W::business, core::as_text>("business"),
      core::member<&W::pin, core::as_text>("pin"),
      core::member<&W::where_on_itax, core::as_text>("whereOnItax"),
      core::member<&W::summary, core::as_text_list>("summary"),
      core::member<&W::lines, core::as_list<core::as_record<pack_ke::WorksheetLine>>>("lines"),
      core::member<&W::notes, core::as_text_list>("notes"));
}

// The first argument of disallowed_tax_estimate. Both amounts are in minor units, so a profit of
// 100000000 is 1,000,000.00.
struct EstimateArg {
  core::Amount profit_to_date = 0;
  PeriodArg period;
  // Left empty when the caller gives no booksStart. It is text at this stage, so a word such as
  // July gets through the record reader and is refused later as a bad date.
  std::optional<std::string> books_start;
  core::Amount disallowed = 0;
};

constexpr auto record_fields(core::RecordTag<EstimateArg>) {
  using E = EstimateArg;
  return core::fields(core::member<&E::profit_to_date, read_amount_value>("profitToDate"),
                      core::member<&E::period, core::as_record<PeriodArg>>("period"),
                      core::member<&E::books_start, core::as_text>("booksStart"),
                      core::member<&E::disallowed, read_amount_value>("disallowed"));
}

// One band as the dated table holds it: its upper bound (null for the last).
struct BandArg {
  // An empty bound means the band has no upper end, which is how the last band takes in everything
  // above the one before it.
  std::optional<core::Amount> up_to;
  // Wider than the 32 bits a core::TaxBand takes, so that read_bands can check the range before
  // narrowing.
  std::int64_t rate_bps = 0;
};

constexpr auto record_fields(core::RecordTag<BandArg>) {
  return core::fields(core::member<&BandArg::up_to, read_amount_value>("upTo"),
                      core::member<&BandArg::rate_bps, read_integer>("rateBps"));
}

// The optional second argument of disallowed_tax_estimate: a caller's own bands together with the
// relief that belongs to them.
struct BandsArg {
  std::vector<BandArg> bands;
  core::Amount relief = 0;
};

constexpr auto record_fields(core::RecordTag<BandsArg>) {
  return core::fields(
      core::member<&BandsArg::bands, core::as_list<core::as_record<BandArg>>>("bands"),
      core::member<&BandsArg::relief, read_amount_value>("relief"));
}

// Turns a JSON list into typed rows for the three file builders. The first row that fails to read
// ends the call with its error, so a file is never built from part of a list. An empty list gives
// an empty vector, which still yields a file holding the header. A single row passed without its
// list is refused.
template <class Row>
Result<std::vector<Row>> read_rows(const Json& value) {
  const Json* list = TAVORO_TRY(read_list(value));
  // The count is checked before reserve, so an oversized list is turned away before memory is set
  // aside or a row is read.
  TAVORO_TRY(core::check_input_size(list->size(), pack_ke::kMaxItaxFileRows));
  std::vector<Row> rows;
  rows.reserve(list->size());
  for (const Json& item : *list) {
    // Screens send records with members of their own, such as entryId, so unknown members are
    // skipped here.
    Row row = TAVORO_TRY(core::read_record<Row>(item, core::UnknownMembers::Ignored));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Absent or null: the header is written, as the screens always want it.
Result<bool> read_with_header(const Json& value) {
  if (value.is_null()) return true;
  // Other types are refused and not read as true or false, so the string yes gives the
  // check-fields error.
  if (!value.is_boolean()) return std::unexpected(core::fields_error());
  return value.get<bool>();
}

// Converts the caller's bands into the core's type, keeping their order and bounds as given. One
// bad rate refuses the whole list.
Result<std::vector<core::TaxBand>> read_bands(const BandsArg& arg) {
  TAVORO_TRY(core::check_input_size(arg.bands.size(), core::kMaxTaxBands));
  std::vector<core::TaxBand> bands;
  bands.reserve(arg.bands.size());
  for (const BandArg& band : arg.bands) {
    // Must come before the cast below: a rate beyond 32 bits would otherwise change value on
    // narrowing. Rates are basis points, so 1000 is 10% and passes, while -1 is refused.
    if (band.rate_bps < 0 || band.rate_bps > core::kBasisPointsWhole) {
      return std::unexpected(core::fields_error());
    }
    bands.push_back({band.up_to, static_cast<std::int32_t>(band.rate_bps)});
  }
  return bands;
}

}  // namespace

// Reads the rows before the header flag, so when both are wrong the row error is the one returned.
// The pack then splits the rows by rate: one sale at 800 and two at 1600 come back as countD 1 and
// countB 2.
Result<Json> itax_vat_sales(const Json& args) {
  const auto rows = TAVORO_TRY(read_rows<pack_ke::VatSaleRow>(arg(args, 0)));
  const bool with_header = TAVORO_TRY(read_with_header(arg(args, 1)));
  pack_ke::VatSalesFiles files = TAVORO_TRY(pack_ke::build_vat_sales_files(rows, with_header));
  // The two texts are moved, not copied, since files is not used again and each text may hold many
  // rows.
  return Json{{"sectionB", std::move(files.section_b)},
              {"sectionD", std::move(files.section_d)},
              {"countB", files.count_b},
              {"countD", files.count_d}};
}

// Answers the CSV itself as a JSON string, with no counts, as there is one section. Negative
// amounts are accepted: a taxable of -5 is written as -0.05.
Result<Json> itax_vat_purchases(const Json& args) {
  const auto rows = TAVORO_TRY(read_rows<pack_ke::VatPurchaseRow>(arg(args, 0)));
  const bool with_header = TAVORO_TRY(read_with_header(arg(args, 1)));
  std::string csv = TAVORO_TRY(pack_ke::build_vat_purchases_file(rows, with_header));
  return csv;
}

// Follows the same steps as itax_vat_purchases with its own row type, so both treat the header
// flag and the row limit alike.
Result<Json> etims_purchases_list(const Json& args) {
  const auto rows = TAVORO_TRY(read_rows<pack_ke::EtimsPurchaseRow>(arg(args, 0)));
  const bool with_header = TAVORO_TRY(read_with_header(arg(args, 1)));
  std::string csv = TAVORO_TRY(pack_ke::build_etims_purchases_list(rows, with_header));
  return csv;
}

Result<Json> tax_worksheet(const Json& args) {
  // No leniency is passed, so an unexpected member such as footer is refused, as is a period
  // without its end.
  WorksheetArg sheet = TAVORO_TRY(core::read_record<WorksheetArg>(arg(args, 0)));
  // The fields are moved out of sheet, which must not be read afterwards. Designated initialisers
  // have to follow the order in which Worksheet declares its members.
  const pack_ke::Worksheet worksheet{.title = std::move(sheet.title),
                                     .from = std::move(sheet.period.from),
                                     .to = std::move(sheet.period.to),
                                     .business = std::move(sheet.business),
                                     .pin = std::move(sheet.pin),
                                     .where_on_itax = std::move(sheet.where_on_itax),
                                     .summary = std::move(sheet.summary),
                                     .lines = std::move(sheet.lines),
                                     .notes = std::move(sheet.notes)};
  std::string csv = TAVORO_TRY(pack_ke::build_tax_worksheet(worksheet));
  return csv;
}

// Answers one word for the purchase. The test purchase on account 6100 is exempt under the pack's
// own codes, but ok when the caller's list holds just 7000.
Result<Json> purchase_evidence_check(const Json& args) {
  const auto purchase = TAVORO_TRY(
      core::read_record<pack_ke::EvidencePurchase>(arg(args, 0), core::UnknownMembers::Ignored));
  const Json& codes_arg = arg(args, 1);
  // Null and an empty list differ: null leaves the choice of exempt accounts to the pack, while an
  // empty list states that no account is exempt.
  if (codes_arg.is_null()) {
    return std::string(pack_ke::evidence_check_word(pack_ke::check_purchase_evidence(purchase)));
  }
  const std::vector<std::string> codes = TAVORO_TRY(core::as_text_list(codes_arg));
  TAVORO_TRY(core::check_input_size(codes.size(), kMaxExemptCodes));
  // The views point into codes, so codes must stay alive and unchanged until the check has
  // returned.
  const std::vector<std::string_view> code_views(codes.begin(), codes.end());
  return std::string(
      pack_ke::evidence_check_word(pack_ke::check_purchase_evidence(purchase, code_views)));
}

// Takes today from the caller and does not read a clock, so the same input gives the same answer.
// Raised on 2026-03-01, an invoice read on 2026-03-21 has 10 days left and the status remind; on
// 2026-04-01 it is expired with 0 days left, not a negative number.
Result<Json> bii_status(const Json& args) {
  const auto dates = TAVORO_TRY(core::read_record<pack_ke::BiiDates>(arg(args, 0)));
  const std::string today = TAVORO_TRY(read_text(arg(args, 1)));
  const pack_ke::BiiStatus status = TAVORO_TRY(pack_ke::bii_status(dates, today));
  return Json{{"status", pack_ke::bii_state_word(status.state)}, {"daysLeft", status.days_left}};
}

// Estimates the extra tax that disallowed expenses bring. With a full year's profit of 100000000
// and 10000000 disallowed, all of it falling in a 30% top band, the answer is 3000000.
Result<Json> disallowed_tax_estimate(const Json& args) {
  EstimateArg input = TAVORO_TRY(core::read_record<EstimateArg>(arg(args, 0)));
  const pack_ke::DisallowedTaxInput estimate_input{.profit_to_date = input.profit_to_date,
                                                   .from = std::move(input.period.from),
                                                   .to = std::move(input.period.to),
                                                   .books_start = std::move(input.books_start),
                                                   .disallowed = input.disallowed};
  // Without bands the pack's own table for the year stands, as the income tax
  // working reads it; a caller may pass others to compare.
  const Json& given = arg(args, 1);
  if (given.is_null()) {
    const core::Amount extra = TAVORO_TRY(pack_ke::disallowed_tax_estimate(estimate_input));
    return extra;
  }
  // Given bands replace the pack's table and its relief together; the relief is never taken from
  // one and the bands from the other.
  const auto bands_arg = TAVORO_TRY(core::read_record<BandsArg>(given));
  const std::vector<core::TaxBand> bands = TAVORO_TRY(read_bands(bands_arg));
  const core::Amount extra =
      TAVORO_TRY(pack_ke::disallowed_tax_estimate(estimate_input, {bands, bands_arg.relief}));
  return extra;
}

// The wording is the pack's; the amount and date arrive raw and are formatted there, so 100 reads
// as KSh 1.00 and 2026-03-05 as 5 Mar 2026.
Result<Json> supplier_ask_message(const Json& args) {
  const auto ask = TAVORO_TRY(core::read_record<pack_ke::SupplierAsk>(arg(args, 0)));
  std::string text = TAVORO_TRY(pack_ke::supplier_ask_message(ask));
  return text;
}

// A blank seller is not an error: the greeting then reads Hello there.
Result<Json> seller_reminder_message(const Json& args) {
  const auto reminder = TAVORO_TRY(core::read_record<pack_ke::SellerReminder>(arg(args, 0)));
  std::string text = TAVORO_TRY(pack_ke::seller_reminder_message(reminder));
  return text;
}

}  // namespace tavoro::wasm::core_calls
