/*
 * Builds the CSV file that pays a run's suppliers in a chosen layout, and turns a finished file
 * into stored JSON and back. Building takes two passes: the first picks the suppliers the layout
 * carries, checks their details and works out their references; the second writes a header and one
 * line for each payment while adding up count and total. The layout's column names decide what
 * goes into each cell. Wrong supplier details are refused as input, while stored JSON of the wrong
 * shape is a storage error.
 */
#include "db/purchases/runs/bank_file.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/unicode_text.hpp"

namespace tavoro::db {
namespace {

core::Status refuse_bank_file(std::string_view message) {
  return std::unexpected(core::invalid_input(message));
}

// Serves both for stored JSON of the wrong shape and for an allocation whose bill is not among
// those passed in.
core::EngineError bank_file_unreadable() {
  return core::storage_error();
}

// Which suppliers a layout carries: the generic file every method, the M-PESA
// file the paybill and till payments, a bank's file the bank transfers.
bool bank_file_takes(std::string_view layout_id, pack_ke::PaymentMethod method) {
  if (layout_id == "generic") return true;
  if (layout_id == "mpesa") {
    return method == pack_ke::PaymentMethod::MpesaPaybill ||
           method == pack_ke::PaymentMethod::MpesaTill;
  }
  // Any other id is taken for a bank's, even an unknown one; build_bulk_file looks the layout up
  // later and refuses it there.
  return method == pack_ke::PaymentMethod::BankTransfer;
}

// The same rule the preview warns by, here a refusal: a file cannot carry a
// supplier its bank or M-PESA could not pay.
core::Status check_bank_file_details(const SupplierPaymentDetails& details) {
  switch (details.method) {
    case pack_ke::PaymentMethod::BankTransfer:
      // The branch may be empty; it is written to its cell as it stands.
      if (details.account.empty() || details.account_name.empty() || details.bank.empty()) {
        return refuse_bank_file("Enter the supplier bank, account and account name");
      }
      return {};
    case pack_ke::PaymentMethod::MpesaPaybill:
      if (details.paybill.empty() || details.account_reference.empty()) {
        return refuse_bank_file("Enter the supplier paybill and account reference");
      }
      return {};
    case pack_ke::PaymentMethod::MpesaTill:
      if (details.till.empty()) return refuse_bank_file("Enter the supplier till number");
      return {};
    case pack_ke::PaymentMethod::Cheque:
    // Nothing to check: these two methods reach only the generic file.
    case pack_ke::PaymentMethod::Cash:
      return {};
  }
  return {};
}

struct BankFileRow {
  // Points into the caller's suppliers, so a row must not outlive them.
  const PaymentRunSupplier* supplier = nullptr;
  std::string reference;
};

std::string bank_file_cell(std::string_view column, std::string_view payment_date,
                           const BankFileRow& row, std::string_view amount) {
  const SupplierPaymentDetails& details = row.supplier->details;
  if (column == "date") return std::string(payment_date);
  if (column == "method") return std::string(pack_ke::payment_method_word(details.method));
  if (column == "accountName") return details.account_name;
  if (column == "bank") return details.bank;
  if (column == "branch") return details.branch;
  if (column == "account") return details.account;
  if (column == "paybill") return details.paybill;
  if (column == "till") return details.till;
  if (column == "accountReference") return details.account_reference;
  if (column == "amount") return std::string(amount);
  if (column == "reference") return row.reference;
  // A column not named above gives an empty cell, so the line keeps as many cells as the header.
  return std::string();
}

// A supplier's own number as typed may hold line breaks or tabs, which a bank
// portal would take for the end of a field.
void append_reference_text(std::string& out, std::string_view text) {
  // The cast matters where char is signed: bytes of multi-byte letters would be negative there and
  // turn into spaces. Each control byte becomes one space, so the length stays the same.
  for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
}

// Reference limits count code points, not bytes: "é" counts as one although it takes two bytes in
// UTF-8.
std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += core::decode_utf8(text, pos).length_bytes) {
    ++count;
  }
  return count;
}

// The first `most` code points of the text.
std::string_view first_code_points(std::string_view text, std::size_t most) {
  std::size_t pos = 0;
  for (std::size_t kept = 0; kept < most && pos < text.size(); ++kept) {
    // Moves by whole code points, so the cut cannot fall inside a multi-byte letter.
    pos += core::decode_utf8(text, pos).length_bytes;
  }
  return text.substr(0, pos);
}

// What the payee's statement shows of a payment: each bill it settles as its
// number, "/" and the supplier's invoice number, the bills one space apart, as
// many whole ones as the layout's reference holds (the first cut short when
// even it does not fit), so a supplier matches the money to its invoices.
core::Result<std::string> payment_reference(const PaymentRunSupplier& supplier,
                                            const BillNumbersById& bills, std::size_t most) {
  std::string reference;
  for (const BillAllocation& allocation : supplier.allocations) {
    const auto found = bills.find(allocation.bill_id);
    // One missing bill fails the whole file rather than leaving a gap in a reference.
    if (found == bills.end()) return std::unexpected(bank_file_unreadable());
    std::string piece;
    append_reference_text(piece, found->second.number);
    // Without a supplier's number the bill's own number stands alone, with no "/" after it.
    if (found->second.supplier_number && !found->second.supplier_number->empty()) {
      piece += '/';
      append_reference_text(piece, *found->second.supplier_number);
    }
    const std::string joined = reference.empty() ? piece : reference + ' ' + piece;
    // With a limit of 12, "B-1/A77" (7) fits, but adding " B-2/A78" makes 15, so the reference
    // stays "B-1/A77". With a limit of 5 even the first is too long and is cut to "B-1/A".
    if (code_points(joined) > most) {
      if (reference.empty()) reference = first_code_points(piece, most);
      // Stops at the first bill that does not fit, even if a later, shorter one would, so the
      // bills shown are the first ones in order.
      break;
    }
    reference = joined;
  }
  return reference;
}

void append_bank_file_line(std::string& csv, std::span<const std::string> cells) {
  csv += pack_ke::bulk_csv_line(cells);
  // Ends the last line as well as the header and the rows between.
  csv += "\r\n";
}

core::Result<pack_ke::BulkLayout> read_stored_layout(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(bank_file_unreadable());
  pack_ke::BulkLayout layout;
  // Unknown keys are skipped and missing ones leave the layout's defaults; only a member of the
  // wrong type is an error.
  for (const auto& [key, member] : value.items()) {
    if (key == "id" || key == "name") {
      if (!member.is_string()) return std::unexpected(bank_file_unreadable());
      (key == "id" ? layout.id : layout.name) = member.get<std::string>();
    } else if (key == "columns") {
      if (!member.is_array()) return std::unexpected(bank_file_unreadable());
      for (const core::Json& column : member) {
        if (!column.is_string()) return std::unexpected(bank_file_unreadable());
        layout.columns.push_back(column.get<std::string>());
      }
    } else if (key == "verified") {
      if (!member.is_boolean()) return std::unexpected(bank_file_unreadable());
      layout.verified = member.get<bool>();
    }
  }
  return layout;
}

}  // namespace

// One id for each pair of run and layout: run "r1" with "mpesa" gives "paymentrunfile:r1:mpesa".
std::string payment_run_file_id(std::string_view run_id, std::string_view layout_id) {
  std::string id = "paymentrunfile:";
  id += run_id;
  id += ':';
  id += layout_id;
  return id;
}

// The keys must stay in step with read_bulk_file, which skips names it does not know, so a key
// renamed only here would read back as a default.
core::Json serialize_bulk_file(const BulkFile& file) {
  core::Json json = core::Json::object();
  json["layout"] = pack_ke::serialize_bulk_layout(file.layout);
  json["csv"] = file.csv;
  json["count"] = file.count;
  json["total"] = file.total;
  json["warnings"] = file.warnings;
  return json;
}

core::Result<BulkFile> read_bulk_file(const core::Json& value) {
  if (!value.is_object()) return std::unexpected(bank_file_unreadable());
  BulkFile file;
  for (const auto& [key, member] : value.items()) {
    if (key == "layout") {
      file.layout = TAVORO_TRY(read_stored_layout(member));
    } else if (key == "csv") {
      if (!member.is_string()) return std::unexpected(bank_file_unreadable());
      file.csv = member.get<std::string>();
    } else if (key == "count") {
      // Unsigned, so a negative count is refused; the total below may be any integer but not a
      // fraction.
      if (!member.is_number_unsigned()) return std::unexpected(bank_file_unreadable());
      file.count = member.get<std::uint64_t>();
    } else if (key == "total") {
      if (!member.is_number_integer()) return std::unexpected(bank_file_unreadable());
      file.total = member.get<core::Amount>();
    } else if (key == "warnings") {
      if (!member.is_array()) return std::unexpected(bank_file_unreadable());
      for (const core::Json& warning : member) {
        if (!warning.is_string()) return std::unexpected(bank_file_unreadable());
        file.warnings.push_back(warning.get<std::string>());
      }
    }
  }
  return file;
}

core::Result<BulkFile> build_bulk_file(std::string_view payment_date, std::string_view layout_id,
                                       std::span<const PaymentRunSupplier> suppliers,
                                       const BillNumbersById& bills, std::uint8_t exponent) {
  const std::size_t reference_characters = pack_ke::payment_reference_characters(layout_id);
  std::vector<BankFileRow> rows;
  for (const PaymentRunSupplier& supplier : suppliers) {
    // Suppliers with nothing to pay in cash, or paid by a method the layout does not carry, are
    // skipped before their details are checked, so a missing account number there does not block
    // the file.
    if (supplier.cash == 0) continue;
    if (!bank_file_takes(layout_id, supplier.details.method)) continue;
    TAVORO_TRY(check_bank_file_details(supplier.details));
    BankFileRow row;
    row.supplier = &supplier;
    row.reference = TAVORO_TRY(payment_reference(supplier, bills, reference_characters));
    rows.push_back(std::move(row));
  }
  // Comes before the layout is looked up, so an unknown layout id in a run without bank transfers
  // gets this message and not the one below.
  if (rows.empty())
    return std::unexpected(core::invalid_input("This run has no payments for that layout"));
  const std::optional<pack_ke::BulkLayout> layout = pack_ke::find_payment_file_layout(layout_id);
  if (!layout) return std::unexpected(core::invalid_input("Choose a bulk file layout"));

  BulkFile file;
  file.layout = *layout;
  append_bank_file_line(file.csv, file.layout.columns);
  // Reused for each row; the loop below overwrites every cell, so nothing carries over from the
  // row before.
  std::vector<std::string> cells(file.layout.columns.size());
  for (const BankFileRow& row : rows) {
    const core::Amount amount = row.supplier->cash;
    // Zero was skipped in the first pass, so this stops negative amounts.
    if (amount < 1)
      return std::unexpected(core::invalid_input("Bulk payment amounts must be positive"));
    // A total that overflows fails the file instead of wrapping round.
    file.total = TAVORO_TRY(core::add_amounts(file.total, amount));
    const std::string amount_text = TAVORO_TRY(pack_ke::format_bank_amount(amount, exponent));
    for (std::size_t column = 0; column < cells.size(); ++column) {
      cells[column] = bank_file_cell(file.layout.columns[column], payment_date, row, amount_text);
    }
    append_bank_file_line(file.csv, cells);
    ++file.count;
  }
  // An unverified layout still gives a file; the warning travels with it and is stored with it.
  if (!file.layout.verified) file.warnings.emplace_back(pack_ke::kUnverifiedLayoutWarning);
  return file;
}

}  // namespace tavoro::db
