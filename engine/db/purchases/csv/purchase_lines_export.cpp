/*
 * Turns bills and purchase orders into CSV text, either one row per line in the purchase-lines
 * layout or one summary row per bill. Each export lists its documents, finds supplier names
 * through a PurchaseCsvNames made for that run, and appends rows to one growing string. For the
 * line exports, write_document_line joins the document's shared cells with the line's own and
 * hands 21 strings to the row writer. The first error from a look-up or from the writer ends the
 * export, so a caller gets the complete text or an error, not a partial file.
 */
#include "db/purchases/csv/purchase_lines_export.hpp"

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "core/arg_record.hpp"
#include "core/csv_rows.hpp"
#include "core/result.hpp"
#include "core/sale_line.hpp"
#include "core/vat_amount.hpp"
#include "db/books/chart/account.hpp"
#include "db/purchases/bills/bill_record.hpp"
#include "db/purchases/csv/purchase_lines_csv.hpp"
#include "db/purchases/orders/purchase_order_record.hpp"
#include "db/sales/contacts/contacts.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

// Its nine headings must keep the order of the cells built in export_bills_summary_csv.
constexpr std::string_view kBillsSummaryHeader =
    "Number,Supplier,Supplier reference,Issue date,Due date,Status,Total,Paid,Outstanding\r\n";

// Absent becomes an empty cell, which the import reads back as absent.
std::string optional_cell(const std::optional<std::string>& text) {
  return text.value_or(std::string());
}

// The line's own dimension, else the document's.
std::string dimension_cell(const std::optional<std::string>& line,
                           const std::optional<std::string>& document) {
  // The layout has no separate columns for the document's dimensions, so they are resolved per
  // line: a line without a branch in a document on branch A is written with A, and an import then
  // sets A on the line itself.
  return optional_cell(line ? line : document);
}

// Names and codes met once per export, so a file of many lines of a few
// suppliers and accounts asks the book once for each.
class PurchaseCsvNames {
 public:
  // Keeps a reference, so `books` must outlive this object. Each export makes its own, so a
  // supplier renamed between two exports shows its new name in the second.
  explicit PurchaseCsvNames(BooksContext& books) : books_(books) {}

  core::Result<std::string> supplier(const std::string& contact_id) {
    if (const auto known = suppliers_.find(contact_id); known != suppliers_.end()) {
      return known->second;
    }
    // A failed look-up returns here and is not remembered; the maps hold successful answers only.
    const Contact contact = TAVORO_TRY(get_contact(books_, contact_id));
    return suppliers_.emplace(contact_id, contact.name).first->second;
  }

  core::Result<std::string> account_code(const std::optional<std::string>& account_id) {
    if (!account_id) return std::string();
    if (const auto known = codes_.find(*account_id); known != codes_.end()) return known->second;
    // A line keeps naming an account archived since: its history stays exportable.
    const std::optional<Account> account = TAVORO_TRY(find_account(books_, *account_id));
    // The line names an account the book does not have. Refusing is deliberate in effect: an empty
    // code would read back as a line with no account.
    if (!account) return std::unexpected(core::invalid_input(kAccountNotFound));
    return codes_.emplace(*account_id, account->code).first->second;
  }

  // The key the import finds the item by; an item archived since still names
  // the line, as an archived account does.
  core::Result<std::string> item_key(const std::optional<std::string>& item_id) {
    if (!item_id) return std::string();
    if (const auto known = item_keys_.find(*item_id); known != item_keys_.end()) {
      return known->second;
    }
    const StockItem item = TAVORO_TRY(get_stock_item(books_, *item_id));
    return item_keys_.emplace(*item_id, item.key).first->second;
  }

 private:
  BooksContext& books_;
  std::map<std::string, std::string, std::less<>> suppliers_;
  std::map<std::string, std::string, std::less<>> codes_;
  std::map<std::string, std::string, std::less<>> item_keys_;
};

// The cells of one line of a document, as the layout orders them.
struct PurchaseCsvDocument {
  std::string number;
  std::string supplier;
  std::string supplier_number;
  std::string date;
  std::string due_date;
  std::string notes;
  std::string attachment_id;
  // Points into the input of the bill or order being exported, which outlives this struct in both
  // loops. It must be set, because write_document_line dereferences it unconditionally.
  const PurchaseDims* dims = nullptr;
};

core::Status write_document_line(std::string& out, PurchaseCsvNames& names,
                                 const PurchaseCsvDocument& document,
                                 const PurchaseLineInput& line) {
  const std::optional<std::string> quantity = core::shortest_decimal_text(line.quantity);
  // The quantity comes from the book and not from the caller, so one without a decimal text is
  // reported as a storage error, not as invalid input.
  if (!quantity) return std::unexpected(core::storage_error());
  const std::string account_code = TAVORO_TRY(names.account_code(line.account_id));
  const std::string item_key = TAVORO_TRY(names.item_key(line.item_id));
  // The order here is the column order and has to change together with kPurchaseLineHeadings and
  // the import's PurchaseCsvColumn. Leaving a string out would still compile, with the later cells
  // shifted and the last one empty. Amounts are bare integers in minor units, 1250 and not 12.50,
  // as read_money_cell expects.
  const std::array<std::string, kPurchaseLineColumns> cells = {
      document.number,
      document.supplier,
      document.supplier_number,
      document.date,
      document.due_date,
      account_code,
      item_key,
      line.description,
      *quantity,
      std::to_string(line.unit_price),
      std::to_string(line.discount),
      std::string(core::tax_class_word(line.tax_class)),
      std::to_string(line.tax_rate_bps),
      line.price_includes_vat ? "true" : "false",
      line.vat_override ? std::to_string(*line.vat_override) : std::string(),
      optional_cell(line.override_note),
      dimension_cell(line.dims.branch_id, document.dims->branch_id),
      dimension_cell(line.dims.department_id, document.dims->department_id),
      dimension_cell(line.dims.project_id, document.dims->project_id),
      document.notes,
      document.attachment_id,
  };
  return write_purchase_lines_csv_row(out, cells);
}

core::Result<core::Json> export_purchase_lines_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  // True selects purchase orders, false bills.
  const bool orders = TAVORO_TRY(core::read_checked_value<core::as_bool>(argument_at(args, 0)));
  std::string text =
      TAVORO_TRY(orders ? export_order_lines_csv(books) : export_bill_lines_csv(books));
  return core::Json(std::move(text));
}

core::Result<core::Json> bills_export_csv_command(BooksContext& books, std::string_view,
                                                  std::span<const core::Json>) {
  std::string text = TAVORO_TRY(export_bills_summary_csv(books));
  return core::Json(std::move(text));
}

}  // namespace

core::Result<std::string> export_bill_lines_csv(BooksContext& books) {
  std::string out = purchase_lines_csv_header();
  PurchaseCsvNames names(books);
  const std::vector<Bill> bills = TAVORO_TRY(list_bills(books, std::nullopt, std::nullopt));
  for (const Bill& bill : bills) {
    const BillInput& input = bill.input;
    const std::string supplier = TAVORO_TRY(names.supplier(input.contact_id));
    const PurchaseCsvDocument document{
        bill.number,
        supplier,
        optional_cell(input.supplier_number),
        input.issue_date,
        optional_cell(input.due_date),
        optional_cell(input.notes),
        optional_cell(input.attachment_id),
        &input.dims,
    };
    // A bill without lines adds no row, though its supplier is still looked up and can still fail
    // the export.
    for (const PurchaseLineInput& line : input.lines) {
      TAVORO_TRY(write_document_line(out, names, document, line));
    }
  }
  return out;
}

core::Result<std::string> export_order_lines_csv(BooksContext& books) {
  std::string out = purchase_lines_csv_header();
  PurchaseCsvNames names(books);
  const std::vector<PurchaseOrder> orders = TAVORO_TRY(list_purchase_orders(books));
  for (const PurchaseOrder& order : orders) {
    const PurchaseOrderInput& input = order.input;
    const std::string supplier = TAVORO_TRY(names.supplier(input.contact_id));
    // The supplier number and attachment cells stay empty for orders, and the expected date
    // travels in the DueDate column; the import puts it back into expected_date.
    const PurchaseCsvDocument document{
        order.number,
        supplier,
        std::string(),
        input.date,
        optional_cell(input.expected_date),
        optional_cell(input.notes),
        std::string(),
        &input.dims,
    };
    for (const PurchaseLineInput& line : input.lines) {
      TAVORO_TRY(write_document_line(out, names, document, line));
    }
  }
  return out;
}

core::Result<std::string> export_bills_summary_csv(BooksContext& books) {
  std::string out(kBillsSummaryHeader);
  PurchaseCsvNames names(books);
  const std::vector<Bill> bills = TAVORO_TRY(list_bills(books, std::nullopt, std::nullopt));
  // Positions from 0 of Total, Paid and Outstanding; a column added before them shifts these
  // numbers.
  constexpr std::array<std::size_t, 3> kAmountColumns = {6, 7, 8};
  for (const Bill& bill : bills) {
    const std::string supplier = TAVORO_TRY(names.supplier(bill.input.contact_id));
    const std::vector<std::string> row = {
        bill.number,
        supplier,
        optional_cell(bill.input.supplier_number),
        bill.input.issue_date,
        optional_cell(bill.input.due_date),
        std::string(bill_status_word(bill.status)),
        std::to_string(bill.total),
        std::to_string(bill.amount_paid),
        std::to_string(bill.outstanding),
    };
    const std::string line = TAVORO_TRY(core::write_csv_rows(std::span(&row, 1), kAmountColumns));
    // The line end is added row by row, so the last row has one as well, as in the purchase-lines
    // file.
    out += line;
    out += "\r\n";
  }
  return out;
}

BindingTable purchase_lines_export_bindings() {
  // Static storage keeps the entries alive after the return, whether or not BindingTable copies
  // them.
  static constexpr MethodBinding kBindings[] = {
      {"exportPurchaseLines", export_purchase_lines_command},
      {"billsExportCsv", bills_export_csv_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
