/*
 * Turns typed rows into the delimited text a user takes to iTax. A cell function checks and
 * formats each row's dates and amounts, and append_line then adds quoting and the line end.
 * Failures travel back as core::Result, so the first bad date, amount or size ends the build and
 * no partial file is returned. The two purchase files share build_rows_file; sales have their own
 * loop because one pass fills two files, and the worksheet is laid out block by block. Header
 * arrays, cell functions and amount-column indexes describe the same column order and must change
 * together.
 */
#include "pack-ke/itax_files.hpp"

#include <array>

#include "core/dates.hpp"
#include "core/result.hpp"
#include "pack-ke/payment_layouts.hpp"

namespace tavoro::pack_ke {
namespace {

// vat_sale_cells must give its ten cells in this order. The VAT column's text is spaced
// differently from the one in the purchases header, so the two are kept as separate literals.
constexpr std::array<std::string_view, 10> kVatSalesHeader = {
    "PIN of Purchaser",        "Name of Purchaser",
    "ETR Serial Number",       "Invoice Date",
    "Invoice Number",          "Description of Goods/Services",
    "Taxable Value (Ksh)",     "Amount of VAT (Ksh) (Taxable Value*16%)",
    "Relevant Invoice Number", "Relevant Invoice Date",
};

constexpr std::array<std::string_view, 11> kVatPurchasesHeader = {
    "Type of Purchase",
    "PIN of Supplier",
    "Name of Supplier",
    "Invoice Date",
    "Invoice Number",
    "Description of Goods/Services",
    "Custom Entry Number",
    "Taxable Value (Ksh)",
    "Amount of VAT (Ksh) (Taxable Value * 16%)",
    "Relevant Invoice Number",
    "Relevant Invoice Date",
};

constexpr std::array<std::string_view, 6> kEtimsPurchasesHeader = {
    "PIN of Supplier",
    "Name of Supplier",
    "Invoice Date",
    "Invoice Number",
    "Description of Goods/Services",
    "Amount (Ksh)",
};

// Where the amounts sit in each file's rows: these cells stay numbers.
constexpr std::array<std::size_t, 2> kVatSalesAmountColumns = {6, 7};
// One further right than in the sales file: purchases add the type and the custom entry number
// before the amounts but have no ETR serial, so 6 and 7 become 7 and 8.
constexpr std::array<std::size_t, 2> kVatPurchasesAmountColumns = {7, 8};
constexpr std::array<std::size_t, 1> kEtimsPurchasesAmountColumns = {5};
// Counts within the Item, Amount, Note table. The table's own header line is written without it,
// because there cell 1 is text.
constexpr std::array<std::size_t, 1> kWorksheetAmountColumns = {1};

// Every line of every file is ended here. Left without number columns, all cells are handled as
// text, which is what headers, facts and notes need.
void append_line(std::string& out, std::span<const std::string> cells,
                 std::span<const std::size_t> number_columns = {}) {
  out += bulk_csv_line(cells, number_columns);
  out += "\r\n";
}

// The line writer takes a span of std::string, and a span of string_view cannot stand in for one,
// so the texts are copied first.
void append_header(std::string& out, std::span<const std::string_view> header) {
  const std::vector<std::string> cells(header.begin(), header.end());
  append_line(out, cells);
}

// Passes free text on as a single cell, so it gets the same quoting as table cells instead of
// being appended raw.
void append_text_line(std::string& out, std::string_view text) {
  const std::string cells[] = {std::string(text)};
  append_line(out, cells);
}

// An absent date becomes an empty cell, while a present one must still parse, so bad text in it
// fails the row.
core::Result<std::string> optional_itax_date(const std::optional<std::string>& date) {
  if (!date) return std::string();
  return itax_date(*date);
}

// The row count is checked before any text is built, so an oversized input costs no formatting.
// With no header and no rows the file is simply empty.
core::Result<std::string> start_file(std::size_t row_count,
                                     std::span<const std::string_view> header, bool with_header) {
  TAVORO_TRY(core::check_input_size(row_count, kMaxItaxFileRows));
  std::string out;
  if (with_header) append_header(out, header);
  return out;
}

// The steps that can fail run first, and the cells are put together once all have succeeded.
// Absent optionals become empty cells rather than being left out, so later columns keep their
// places. The rate is not written: it only chooses the section.
core::Result<std::vector<std::string>> vat_sale_cells(const VatSaleRow& row) {
  std::string invoice_date = TAVORO_TRY(itax_date(row.invoice_date));
  std::string taxable = TAVORO_TRY(itax_amount(row.taxable));
  std::string vat = TAVORO_TRY(itax_amount(row.vat));
  std::string relevant_date = TAVORO_TRY(optional_itax_date(row.relevant_invoice_date));
  return std::vector<std::string>{
      row.customer_pin,        row.customer_name,  row.etr_serial.value_or(""),
      std::move(invoice_date), row.invoice_number, row.description.value_or(""),
      std::move(taxable),      std::move(vat),     row.relevant_invoice_number.value_or(""),
      std::move(relevant_date)};
}

core::Result<std::vector<std::string>> vat_purchase_cells(const VatPurchaseRow& row) {
  std::string invoice_date = TAVORO_TRY(itax_date(row.invoice_date));
  std::string taxable = TAVORO_TRY(itax_amount(row.taxable));
  std::string vat = TAVORO_TRY(itax_amount(row.vat));
  std::string relevant_date = TAVORO_TRY(optional_itax_date(row.relevant_invoice_date));
  return std::vector<std::string>{row.type_of_purchase.value_or(""),
                                  row.supplier_pin,
                                  row.supplier_name,
                                  std::move(invoice_date),
                                  row.invoice_number,
                                  row.description.value_or(""),
                                  row.custom_entry_number.value_or(""),
                                  std::move(taxable),
                                  std::move(vat),
                                  row.relevant_invoice_number.value_or(""),
                                  std::move(relevant_date)};
}

core::Result<std::vector<std::string>> etims_purchase_cells(const EtimsPurchaseRow& row) {
  std::string invoice_date = TAVORO_TRY(itax_date(row.invoice_date));
  std::string amount = TAVORO_TRY(itax_amount(row.amount));
  return std::vector<std::string>{row.supplier_pin,   row.supplier_name, std::move(invoice_date),
                                  row.invoice_number, row.description,   std::move(amount)};
}

// One file of one header and a line per row; the first row that does not write
// ends it with that row's error.
template <class Row, class Cells>
core::Result<std::string> build_rows_file(std::span<const Row> rows,
                                          std::span<const std::string_view> header,
                                          std::span<const std::size_t> amount_columns,
                                          bool with_header, Cells cells_of) {
  std::string out = TAVORO_TRY(start_file(rows.size(), header, with_header));
  for (const Row& row : rows) {
    // The text so far is a local, so returning a row's error here drops the lines already written.
    const std::vector<std::string> cells = TAVORO_TRY(cells_of(row));
    append_line(out, cells, amount_columns);
  }
  return out;
}

// Gives "01/03/2027 to 31/03/2027", or "up to 31/03/2027" when there is no start date. Either date
// can fail the worksheet.
core::Result<std::string> worksheet_period(const Worksheet& sheet) {
  const std::string to = TAVORO_TRY(itax_date(sheet.to));
  if (!sheet.from) return "up to " + to;
  const std::string from = TAVORO_TRY(itax_date(*sheet.from));
  return from + " to " + to;
}

}  // namespace

// The three header functions return views of constants with static storage, so callers may keep
// the spans.
std::span<const std::string_view> vat_sales_header() {
  return kVatSalesHeader;
}

std::span<const std::string_view> vat_purchases_header() {
  return kVatPurchasesHeader;
}

std::span<const std::string_view> etims_purchases_header() {
  return kEtimsPurchasesHeader;
}

core::Result<std::string> itax_date(std::string_view date) {
  // Parsing comes first because the cuts below rely on the fixed YYYY-MM-DD positions: 2027-03-10
  // gives "10" from 8, "03" from 5 and "2027" from 0.
  const std::string checked = TAVORO_TRY(core::parse_iso_date(date));
  return checked.substr(8, 2) + "/" + checked.substr(5, 2) + "/" + checked.substr(0, 4);
}

core::Result<std::string> itax_amount(core::Amount amount) {
  // Uses the bank files' formatter, so a change to it changes these files too. The amount is in
  // cents: 150000 is written as 1500.00.
  return format_bank_amount(amount, kKesExponent);
}

core::Result<VatSalesFiles> build_vat_sales_files(std::span<const VatSaleRow> rows,
                                                  bool with_header) {
  VatSalesFiles files;
  // One check on the total is enough for both files, since a row goes to just one of them.
  files.section_b = TAVORO_TRY(start_file(rows.size(), kVatSalesHeader, with_header));
  // Copies the header, or the empty text, and so has to happen before the loop adds the first row
  // to Section B.
  files.section_d = files.section_b;
  for (const VatSaleRow& row : rows) {
    const std::vector<std::string> cells = TAVORO_TRY(vat_sale_cells(row));
    // Only an exact match goes to Section D: 800 does, while 1600 and 0 go to Section B.
    const bool section_d = row.rate_bps == kSectionDRateBps;
    append_line(section_d ? files.section_d : files.section_b, cells, kVatSalesAmountColumns);
    // The same choice picks the text and the counter, so the two counts add up to the number of
    // rows.
    ++(section_d ? files.count_d : files.count_b);
  }
  return files;
}

core::Result<std::string> build_vat_purchases_file(std::span<const VatPurchaseRow> rows,
                                                   bool with_header) {
  return build_rows_file(rows, kVatPurchasesHeader, kVatPurchasesAmountColumns, with_header,
                         vat_purchase_cells);
}

core::Result<std::string> build_etims_purchases_list(std::span<const EtimsPurchaseRow> rows,
                                                     bool with_header) {
  return build_rows_file(rows, kEtimsPurchasesHeader, kEtimsPurchasesAmountColumns, with_header,
                         etims_purchase_cells);
}

// The worksheet reads top to bottom as a form: what it is and for whom, where
// the figures go, the caution, then the figures and the notes, each block apart
// by an empty line.
core::Result<std::string> build_tax_worksheet(const Worksheet& sheet) {
  // Summary, lines and notes count together towards the limit; the fixed lines of the form do not.
  TAVORO_TRY(core::check_input_size(sheet.summary.size() + sheet.lines.size() + sheet.notes.size(),
                                    kMaxItaxFileRows));
  std::string out;
  append_text_line(out, sheet.title);
  const std::string period = TAVORO_TRY(worksheet_period(sheet));
  const std::array<std::array<std::string, 2>, 4> facts = {{
      {"Period", period},
      {"Business", sheet.business},
      {"KRA PIN", sheet.pin},
      {"Where on iTax", sheet.where_on_itax},
  }};
  for (const auto& fact : facts) append_line(out, fact);
  for (const std::string& line : sheet.summary) append_text_line(out, line);
  append_line(out, {});
  append_text_line(out, kWorksheetPreparedNote);
  append_line(out, {});
  const std::string table_header[] = {"Item", "Amount (KES)", "Note"};
  append_line(out, table_header);
  for (const WorksheetLine& line : sheet.lines) {
    // Stays empty for a line without an amount, so the note is still the third cell. A zero amount
    // counts as present and is written as 0.00.
    std::string amount;
    if (line.amount) amount = TAVORO_TRY(itax_amount(*line.amount));
    const std::string cells[] = {line.label, std::move(amount), line.note.value_or("")};
    append_line(out, cells, kWorksheetAmountColumns);
  }
  append_line(out, {});
  // The heading is written even when there are no notes.
  append_text_line(out, "Notes");
  for (const std::string& note : sheet.notes) append_text_line(out, note);
  return out;
}

}  // namespace tavoro::pack_ke
