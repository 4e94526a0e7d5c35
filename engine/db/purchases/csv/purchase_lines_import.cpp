/*
 * Turns purchase-lines CSV text into bills or purchase orders inside one write transaction. The
 * command parses the text, purchase_csv_data_rows checks the headings and the width of the rows,
 * and a PurchaseCsvImporter then takes the data rows one by one and groups them by their Document
 * cell. Bills and orders are created only after the last row has been accepted, in
 * create_documents. Suppliers may already be created while rows are being read, so reading rows
 * counts as writing and belongs in the same transaction.
 */
#include "db/purchases/csv/purchase_lines_import.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/identifier.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "core/vat_amount.hpp"
#include "db/base/arg_readers.hpp"
#include "db/base/store.hpp"
#include "db/base/text_util.hpp"
#include "db/base/write_transaction.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/bills/create_bill.hpp"
#include "db/purchases/orders/purchase_order_record.hpp"
#include "db/purchases/orders/purchase_orders.hpp"

namespace tavoro::db {
namespace {

// Counts distinct references, not rows: a file may bring thousands of rows as long as they share
// at most 1,000 references.
constexpr std::size_t kMostImportDocuments = 1'000;
// Measured in bytes, so a name with accented letters in UTF-8 reaches it with fewer characters.
constexpr std::size_t kMostImportReferenceBytes = 256;

// Some of these messages spell out limits held elsewhere: 1 MiB in kMostPurchaseCsvBytes, 21 in
// kPurchaseLineColumns and 1,000 in kMostImportDocuments. Change the words along with the
// constants.
constexpr std::string_view kImportTooLarge = "Import a CSV of at most 1 MiB";
constexpr std::string_view kUseExportHeadings =
    "Use the purchase line CSV column headings from Export";
constexpr std::string_view kAllColumns = "Enter purchase rows with all 21 columns";
constexpr std::string_view kNeedReference = "Give each document a grouping reference";
constexpr std::string_view kNeedSupplier = "Enter the supplier name";
constexpr std::string_view kNoAccountCode = "An account code was not found";
constexpr std::string_view kNoItemKey = "An item key was not found";
constexpr std::string_view kNumericQuantity = "Enter a numeric quantity";
constexpr std::string_view kWholeMinorUnits = "Enter whole minor units in money columns";
constexpr std::string_view kTaxClassWords = "Use standard, reduced, zero_rated, exempt or non_vat";
constexpr std::string_view kWholeRate = "Enter a whole VAT rate in basis points";
constexpr std::string_view kTrueOrFalse = "PriceIncludesVat must be true or false";
constexpr std::string_view kSameDocument =
    "Rows in one document must have the same supplier, dates and notes";
constexpr std::string_view kTooManyDocuments = "Import at most 1,000 documents at once";

// Cell positions of the layout.
enum PurchaseCsvColumn : std::size_t {
  // The values count up from 0 in the order of kPurchaseLineHeadings. A name inserted or moved on
  // one side alone would make the import read the wrong column.
  kDocumentCell,
  kSupplierCell,
  kSupplierNumberCell,
  kDateCell,
  kDueDateCell,
  kAccountCodeCell,
  kItemKeyCell,
  kDescriptionCell,
  kQuantityCell,
  kUnitPriceCell,
  kDiscountCell,
  kTaxClassCell,
  kTaxRateCell,
  kPriceIncludesVatCell,
  kVatOverrideCell,
  kOverrideNoteCell,
  kBranchCell,
  kDepartmentCell,
  kProjectCell,
  kNotesCell,
  kAttachmentCell,
};

// The cells that belong to the document rather than the line; every row of one
// document must repeat them exactly.
constexpr std::array<std::size_t, 6> kDocumentCells = {
    kSupplierCell, kSupplierNumberCell, kDateCell, kDueDateCell, kNotesCell, kAttachmentCell};

// The default suits functions that return core::Status; the others name the value type of their
// own result.
template <class T = void>
std::expected<T, core::EngineError> refuse_import(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

bool all_digits(std::string_view text) {
  // The empty test is needed because all_of is true for an empty text, and a lone "-" would then
  // pass as a number once its sign is off.
  return !text.empty() && std::ranges::all_of(text, is_ascii_digit);
}

// Trimmed; absent when nothing is left.
std::optional<std::string> optional_trimmed(std::string_view cell) {
  const std::string_view trimmed = trim_white_space(cell);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// An optional sign and decimal digits, as a whole number of minor units.
core::Result<core::Amount> read_money_cell(std::string_view cell) {
  const bool negative = cell.starts_with('-');
  // One sign at most is taken off, so "--5" fails the digit check. Spaces, separators and decimal
  // points fail it too: "1250" is read, "12.50" is refused.
  if (negative || cell.starts_with('+')) cell.remove_prefix(1);
  if (!all_digits(cell)) return refuse_import<core::Amount>(kWholeMinorUnits);
  // Before each step `value` is at most kMaxSafeAmount, because the loop stops at the first value
  // above it; the length of the cell therefore does not decide how far it grows. "-500" passes
  // through 5, 50 and 500 and is negated at the end.
  core::Wide value = 0;
  for (const char digit : cell) {
    value = value * 10 + (digit - '0');
    // Past the safe range already: the range check below refuses it.
    if (value > core::kMaxSafeAmount) break;
  }
  return core::safe_amount(negative ? -value : value);
}

core::Result<std::optional<core::Amount>> read_optional_money_cell(std::string_view cell) {
  // Only a truly empty cell is absent; a single space goes on to read_money_cell and is refused.
  // An empty VAT override thus stays distinct from an override of 0.
  if (cell.empty()) return std::optional<core::Amount>();
  const core::Amount amount = TAVORO_TRY(read_money_cell(cell));
  return std::optional<core::Amount>(amount);
}

// Ordinary decimal or exponent notation: 2, 0.5, -1, 1e3.
bool is_decimal_number(std::string_view text) {
  if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
  std::size_t i = 0;
  while (i < text.size() && is_ascii_digit(text[i])) ++i;
  // Digits on both sides of the point are added up, so "5." and ".5" pass while "." alone does
  // not.
  std::size_t digits = i;
  if (i < text.size() && text[i] == '.') {
    const std::size_t start = ++i;
    while (i < text.size() && is_ascii_digit(text[i])) ++i;
    digits += i - start;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t start = i;
    while (i < text.size() && is_ascii_digit(text[i])) ++i;
    // An exponent needs a digit of its own: "1e" and "1e+" are refused here.
    if (i == start) return false;
  }
  // Leftover characters fail the text, such as the x of "0x10" or a trailing space. This matters
  // because strtod by itself would take hexadecimal, "inf" and leading spaces.
  return i == text.size();
}

core::Result<double> read_quantity_cell(std::string_view cell) {
  if (!is_decimal_number(cell)) return refuse_import<double>(kNumericQuantity);
  if (cell.starts_with('+')) cell.remove_prefix(1);
  // strtod rather than from_chars: the WebAssembly target's libc++ has no
  // floating-point from_chars. The cell is a plain decimal number (checked
  // above), which strtod reads the same in the "C" locale the engine runs in.
  const std::string text(cell);
  char* end = nullptr;
  // strtod does not clear errno, so a value left by an earlier call would be mistaken for a range
  // error in this cell.
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (errno == ERANGE) {
    // Too large for a number at all; the line check refuses it with its range.
    return cell.starts_with('-') ? -std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::infinity();
  }
  // Under a locale with another decimal point, strtod would stop at the "." of "0.5"; this test
  // refuses the cell instead of returning 0.
  if (end != text.c_str() + text.size()) return refuse_import<double>(kNumericQuantity);
  return value;
}

core::Result<std::int32_t> read_rate_cell(std::string_view cell) {
  const bool negative = cell.starts_with('-');
  if (negative || cell.starts_with('+')) cell.remove_prefix(1);
  // The longest 32-bit value, 2147483647, has ten digits. Ten digits fit in the 64-bit `value`
  // below, so from_chars cannot overflow and its result needs no look. Leading zeros count toward
  // the ten.
  if (!all_digits(cell) || cell.size() > 10) return refuse_import<std::int32_t>(kWholeRate);
  std::int64_t value = 0;
  std::from_chars(cell.data(), cell.data() + cell.size(), value);
  if (negative) value = -value;
  // Tested after the sign is applied, since -2147483648 fits and 2147483648 does not.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return refuse_import<std::int32_t>(kWholeRate);
  }
  return static_cast<std::int32_t>(value);
}

// Trimming serves only to detect a blank cell. Callers go on with the cell as written, so "INV-1"
// and "INV-1 " are two different references.
core::Status check_reference_cell(std::string_view cell, std::string_view blank_message) {
  if (cell.size() > kMostImportReferenceBytes) return refuse_import(core::kTextTooLong);
  if (trim_white_space(cell).empty()) return refuse_import(blank_message);
  return {};
}

// What the rows of one reference share, read from its first row.
struct ImportDocument {
  // Not filled in by read_document: add_row sets it when the reference is first met, and adds to
  // `lines` with each row.
  std::string contact_id;
  std::optional<std::string> supplier_number;
  std::string date;
  std::optional<std::string> due_date;
  std::optional<std::string> notes;
  std::optional<std::string> attachment_id;
  // Untrimmed, in the order of kDocumentCells, kept to compare later rows with the first.
  std::array<std::string, kDocumentCells.size()> cells_as_written;
  std::vector<PurchaseLineInput> lines;
};

// The per-file look-ups, so that rows repeating a supplier or an account code
// ask the book once.
class PurchaseCsvImporter {
 public:
  // One importer serves one file: add_row for each data row, then create_documents once. `orders`
  // decides the kind of document for the whole file.
  PurchaseCsvImporter(BooksContext& books, bool orders) : books_(books), orders_(orders) {}

  // Reads the whole row before touching documents_, so a row with a bad cell opens no group. Rows
  // of one document need not be adjacent, as they meet again through the map, and its lines keep
  // the order of the file.
  core::Status add_row(const PurchaseCsvRow& row) {
    TAVORO_TRY(check_reference_cell(row[kDocumentCell], kNeedReference));
    TAVORO_TRY(check_reference_cell(row[kSupplierCell], kNeedSupplier));
    // May create the supplier, even if a later cell of this same row is then refused.
    const std::string contact_id = TAVORO_TRY(supplier_of(row[kSupplierCell]));
    PurchaseLineInput line = TAVORO_TRY(read_line(row));
    ImportDocument read = TAVORO_TRY(read_document(row));
    // try_emplace leaves the entry of a known reference alone. The first row supplies the shared
    // fields; a later row only has to match them, and its own parsed copy is dropped.
    auto [found, opened] = documents_.try_emplace(row[kDocumentCell]);
    ImportDocument& document = found->second;
    if (opened) {
      document = std::move(read);
      document.contact_id = contact_id;
    } else if (document.cells_as_written != read.cells_as_written) {
      return refuse_import(kSameDocument);
    }
    document.lines.push_back(std::move(line));
    // Tested after the insertion, so the 1,001st distinct reference is the one refused.
    if (documents_.size() > kMostImportDocuments) return refuse_import(kTooManyDocuments);
    return {};
  }

  // Creates the documents in ascending order of their references.
  core::Result<PurchaseCsvImport> create_documents() {
    PurchaseCsvImport created;
    // Byte order puts "PO-10" before "PO-2". The reference only groups rows and is not copied into
    // either input.
    for (auto& [reference, document] : documents_) {
      if (orders_) {
        // For orders the supplier number and attachment cells are read and compared like the
        // others but not carried over; the order export leaves both empty.
        PurchaseOrderInput input;
        input.contact_id = document.contact_id;
        input.date = document.date;
        input.expected_date = document.due_date;
        // The lines are moved out here and for bills below, so a second call would find the
        // documents without lines.
        input.lines = std::move(document.lines);
        input.notes = document.notes;
        const PurchaseOrder order = TAVORO_TRY(create_purchase_order(books_, input));
        created.purchase_order_ids.push_back(order.id);
        continue;
      }
      BillInput input;
      input.contact_id = document.contact_id;
      input.supplier_number = document.supplier_number;
      input.issue_date = document.date;
      input.due_date = document.due_date;
      input.lines = std::move(document.lines);
      input.notes = document.notes;
      input.attachment_id = document.attachment_id;
      const Bill bill = TAVORO_TRY(create_bill(books_, input));
      created.bill_ids.push_back(bill.id);
    }
    return created;
  }

 private:
  // Remembered by the cell as written, so "Acme" and "Acme " are looked up separately. A success
  // that carries no contact is reported as a storage error, since the cell was already found not
  // to be blank.
  core::Result<std::string> supplier_of(const std::string& cell) {
    if (const auto known = suppliers_.find(cell); known != suppliers_.end()) return known->second;
    const std::optional<Contact> contact =
        TAVORO_TRY(find_or_create_supplier(books_, std::nullopt, cell));
    if (!contact) return std::unexpected(core::storage_error());
    suppliers_.emplace(cell, contact->id);
    return contact->id;
  }

  core::Result<std::optional<std::string>> account_of(const std::string& code) {
    if (code.empty()) return std::optional<std::string>();
    if (const auto known = accounts_.find(code); known != accounts_.end()) return known->second;
    // Archived accounts are not matched, although the export still writes their codes; such a line
    // is refused unless a live account has the same code. When several do, the lowest id wins, so
    // repeated imports choose alike.
    const auto row = TAVORO_TRY(query_first_row(
        books_.connection,
        "SELECT id FROM accounts WHERE code=? AND archived=0 ORDER BY id LIMIT 1", {code}));
    if (!row) return refuse_import<std::optional<std::string>>(kNoAccountCode);
    const std::string_view id = TAVORO_TRY(row_str(*row, "id"));
    // This id comes from the book, so a malformed one is a storage error and not a fault of the
    // file.
    if (!core::check_identifier(id)) return std::unexpected(core::storage_error());
    accounts_.emplace(code, std::string(id));
    return std::optional<std::string>(id);
  }

  // Unlike suppliers and accounts, item keys are not remembered: each row with a key asks the book
  // again.
  core::Result<std::optional<std::string>> item_of(const std::string& key) {
    if (key.empty()) return std::optional<std::string>();
    const auto row = TAVORO_TRY(query_first_row(
        books_.connection, "SELECT id FROM stock_items WHERE key=? AND archived=0", {key}));
    if (!row) return refuse_import<std::optional<std::string>>(kNoItemKey);
    const std::string_view id = TAVORO_TRY(row_str(*row, "id"));
    return std::optional<std::string>(id);
  }

  // Cells are read in column order, so the leftmost bad one decides the message. The description
  // is kept exactly as written, whereas the override note and the dimensions are trimmed and
  // become absent when blank.
  core::Result<PurchaseLineInput> read_line(const PurchaseCsvRow& row) {
    PurchaseLineInput line;
    line.account_id = TAVORO_TRY(account_of(row[kAccountCodeCell]));
    line.item_id = TAVORO_TRY(item_of(row[kItemKeyCell]));
    line.description = row[kDescriptionCell];
    line.quantity = TAVORO_TRY(read_quantity_cell(row[kQuantityCell]));
    line.unit_price = TAVORO_TRY(read_money_cell(row[kUnitPriceCell]));
    const std::optional<core::Amount> discount =
        TAVORO_TRY(read_optional_money_cell(row[kDiscountCell]));
    // An empty discount means 0, while an empty unit price is refused above.
    line.discount = discount.value_or(0);
    const std::optional<core::TaxClass> tax_class = core::parse_tax_class(row[kTaxClassCell]);
    if (!tax_class) return refuse_import<PurchaseLineInput>(kTaxClassWords);
    line.tax_class = *tax_class;
    line.tax_rate_bps = TAVORO_TRY(read_rate_cell(row[kTaxRateCell]));
    const std::string& includes = row[kPriceIncludesVatCell];
    // Matches the exact words the export writes. "TRUE" or "1" is refused, where the comparison
    // below alone would quietly read it as false.
    if (includes != "true" && includes != "false") {
      return refuse_import<PurchaseLineInput>(kTrueOrFalse);
    }
    line.price_includes_vat = includes == "true";
    line.vat_override = TAVORO_TRY(read_optional_money_cell(row[kVatOverrideCell]));
    line.override_note = optional_trimmed(row[kOverrideNoteCell]);
    line.dims.branch_id = optional_trimmed(row[kBranchCell]);
    line.dims.department_id = optional_trimmed(row[kDepartmentCell]);
    line.dims.project_id = optional_trimmed(row[kProjectCell]);
    return line;
  }

  static core::Result<ImportDocument> read_document(const PurchaseCsvRow& row) {
    ImportDocument document;
    document.supplier_number = optional_trimmed(row[kSupplierNumberCell]);
    // Trimmed as the other text cells are; two rows of one document still
    // differ when only their spaces do, since the cells are compared as written.
    document.date = TAVORO_TRY(core::parse_iso_date(trim_white_space(row[kDateCell])));
    if (const auto due = optional_trimmed(row[kDueDateCell])) {
      document.due_date = TAVORO_TRY(core::parse_iso_date(*due));
    }
    document.notes = optional_trimmed(row[kNotesCell]);
    document.attachment_id = optional_trimmed(row[kAttachmentCell]);
    // Checks the form of the identifier only, not whether such an attachment exists.
    if (document.attachment_id) TAVORO_TRY(core::check_identifier(*document.attachment_id));
    for (std::size_t i = 0; i < kDocumentCells.size(); ++i) {
      document.cells_as_written[i] = row[kDocumentCells[i]];
    }
    return document;
  }

  BooksContext& books_;
  bool orders_;
  // By grouping reference, compared byte by byte.
  std::map<std::string, ImportDocument> documents_;
  // Supplier cell to contact id, and below it account code to account id; failed look-ups are not
  // stored.
  std::map<std::string, std::string, std::less<>> suppliers_;
  std::map<std::string, std::string, std::less<>> accounts_;
};

core::Result<core::Json> import_purchase_lines_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const std::string text = TAVORO_TRY(parse_text_arg(argument_at(args, 0)));
  const bool orders = TAVORO_TRY(core::read_checked_value<core::as_bool>(argument_at(args, 1)));
  // Exactly 1,048,576 bytes still passes. The test comes before parsing, so an oversized text
  // costs no work on its rows.
  if (text.size() > kMostPurchaseCsvBytes) return refuse_import<core::Json>(kImportTooLarge);
  const std::vector<PurchaseCsvRow> rows = TAVORO_TRY(read_purchase_lines_csv(text));
  // A view into `rows`, which must therefore stay alive and unchanged until the transaction has
  // ended. Wrong headings or short rows are refused here, before the transaction starts.
  const std::span<const PurchaseCsvRow> data = TAVORO_TRY(purchase_csv_data_rows(rows));
  PurchaseCsvImport created;
  const WriteBody body = [&](BooksContext& inner) -> core::Status {
    // Works on `inner`, the context the transaction hands in, and assigns the result whole, so
    // `created` holds the ids of a single run.
    created = TAVORO_TRY(import_purchases_csv(inner, data, orders));
    return {};
  };
  TAVORO_TRY(write_transaction(books, body));
  // Reached only when write_transaction has succeeded, so a failed import reports no ids.
  return purchase_csv_import_json(created);
}

}  // namespace

core::Json purchase_csv_import_json(const PurchaseCsvImport& import) {
  // Both keys are present whichever kind was imported; the list of the other kind is empty.
  return {{"billIds", import.bill_ids}, {"purchaseOrderIds", import.purchase_order_ids}};
}

core::Result<std::span<const PurchaseCsvRow>> purchase_csv_data_rows(
    std::span<const PurchaseCsvRow> rows) {
  using DataRows = std::span<const PurchaseCsvRow>;
  // The empty test comes first because front() needs an element. equal also compares lengths, so a
  // missing or extra heading fails, as does one in another case.
  if (rows.empty() || !std::ranges::equal(rows.front(), kPurchaseLineHeadings)) {
    return refuse_import<DataRows>(kUseExportHeadings);
  }
  const DataRows data = rows.subspan(1);
  const bool all_full = std::ranges::all_of(
      data, [](const PurchaseCsvRow& row) { return row.size() == kPurchaseLineColumns; });
  // all_of is true when there are no rows, so a file of only the header needs the separate empty
  // test.
  if (data.empty() || !all_full) return refuse_import<DataRows>(kAllColumns);
  return data;
}

// Expects rows that passed purchase_csv_data_rows, because add_row indexes cells 0 to 20 without
// checking the width. It opens no transaction itself; the caller must provide one. The first
// refused row ends the import before a bill or order is created.
core::Result<PurchaseCsvImport> import_purchases_csv(BooksContext& books,
                                                     std::span<const PurchaseCsvRow> data_rows,
                                                     bool orders) {
  PurchaseCsvImporter importer(books, orders);
  for (const PurchaseCsvRow& row : data_rows) TAVORO_TRY(importer.add_row(row));
  return importer.create_documents();
}

BindingTable purchase_lines_import_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"importPurchaseLines", import_purchase_lines_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
