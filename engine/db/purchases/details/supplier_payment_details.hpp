// How each supplier is paid: the method and the bank or M-PESA particulars the
// bulk files of payment runs need. One row per contact, replaced whole by every
// save; a supplier with no row reads as a bank transfer with every text empty.
// The payment run preview copies these into its entries and warns about gaps;
// the bank files refuse them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"
#include "pack-ke/payment_run_inputs.hpp"

namespace tavoro::db {

inline constexpr std::size_t kMostPaymentDetailTextBytes = 256;
inline constexpr std::string_view kPaymentDetailsControlCharacters =
    "Payment details cannot contain control characters";

struct SupplierPaymentDetails {
  std::string contact_id;
  pack_ke::PaymentMethod method = pack_ke::PaymentMethod::BankTransfer;
  std::string bank;
  std::string branch;
  std::string account;
  std::string account_name;
  std::string paybill;
  std::string till;
  std::string account_reference;

  bool operator==(const SupplierPaymentDetails&) const = default;
};

// The JSON keys in record order; also the headings of the CSV export.
inline constexpr std::array<std::string_view, 9> kSupplierPaymentDetailsKeys = {
    "contactId",   "method",  "bank", "branch",          "account",
    "accountName", "paybill", "till", "accountReference"};

// All nine keys, always, in record order; the method as its word.
core::Json serialize_supplier_payment_details(const SupplierPaymentDetails& details);

// `contactId` (a record id) and `method` required, the seven texts optional
// (absent: empty), no other key, no null text. Refusals are INVALID_INPUT with
// the fields sentence.
core::Result<SupplierPaymentDetails> read_supplier_payment_details(const core::Json& value);

// The stored record of the contact, or the empty one: "Contact not found" when
// there is no such contact; a stored text that does not read is STORAGE_ERROR.
core::Result<SupplierPaymentDetails> get_supplier_payment_details(BooksContext& books,
                                                                  std::string_view contact_id);

// The names of the texts the method needs before a bank file can carry the
// supplier and that are empty, in record order (bank, account, accountName for
// a transfer; paybill, accountReference for a paybill; till for a till).
std::vector<std::string_view> missing_payment_details(const SupplierPaymentDetails& details);

// Checks (contact, text lengths, control characters) and upserts the row with
// its audit event, inside the caller's write transaction.
core::Status save_supplier_payment_details(BooksContext& books,
                                           const SupplierPaymentDetails& details);

// The CSV of every stored record, ordered by contact id: the header line, one
// line per supplier, each ended by CR LF.
core::Result<std::string> export_supplier_payment_details_csv(BooksContext& books);

// Reads the CSV text and saves every data row in one write transaction, all or
// nothing; the number of rows saved.
core::Result<std::int64_t> import_supplier_payment_details_csv(BooksContext& books,
                                                               std::string_view text);

// supplierPaymentDetails, saveSupplierPaymentDetails,
// exportSupplierPaymentDetailsCsv, importSupplierPaymentDetailsCsv.
BindingTable supplier_payment_details_bindings();

}  // namespace tavoro::db
