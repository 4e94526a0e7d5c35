// The supplier's bill as the engine keeps and answers it: the purchase line
// shared by bills and purchase orders with its one check, the bill's input and
// its stored text, the bill read back with its status derived from the journal
// and the supplier payments, the numbering of bills and orders, the supplier
// found or made by name, and the writing of a bill's lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "core/vat_amount.hpp"
#include "db/base/books_context.hpp"
#include "db/sales/contacts/contacts.hpp"

namespace tavoro::db {

inline constexpr std::string_view kBillNotFound = "Bill not found";
inline constexpr std::size_t kMostPurchaseLines = 1'000;
// Notes, supplier numbers, descriptions and override notes hold at most this.
inline constexpr std::size_t kMostPurchaseTextBytes = 4'096;

// A bill's or a line's branch, department and project; always written with all
// three keys, absent ones as null.
struct PurchaseDims {
  std::optional<std::string> branch_id;
  std::optional<std::string> department_id;
  std::optional<std::string> project_id;

  bool operator==(const PurchaseDims&) const = default;
};

// Exactly the three keys, each a text or null; anything else is refused.
core::Result<PurchaseDims> read_purchase_dims(const core::Json& value);
core::Json purchase_dims_json(const PurchaseDims& dims);

// One row of a bill or a purchase order as it was entered.
struct PurchaseLineInput {
  std::optional<std::string> account_id;
  std::optional<std::string> item_id;
  std::string description;
  double quantity = 0;
  core::Amount unit_price = 0;
  core::Amount discount = 0;
  core::TaxClass tax_class = core::TaxClass::Standard;
  std::int32_t tax_rate_bps = 0;
  bool price_includes_vat = false;
  std::optional<core::Amount> vat_override;
  std::optional<std::string> override_note;
  PurchaseDims dims;
  std::optional<std::string> po_line_id;
  std::optional<std::string> receipt_line_id;
  std::optional<std::string> batch_no;
  std::optional<std::string> expiry_date;

  bool operator==(const PurchaseLineInput&) const = default;
};

// One line read from JSON: unknown keys, keys of the wrong kind and `dims`
// given as null refused (INVALID_INPUT with the standard fields sentence).
core::Result<PurchaseLineInput> read_purchase_line(const core::Json& value);
// Every key in its order, absent values as null, dims always an object, the
// quantity as its shortest decimal.
core::Json purchase_line_json(const PurchaseLineInput& line);
core::Json purchase_lines_json(std::span<const PurchaseLineInput> lines);

// What the line check makes of one line.
struct CheckedPurchaseLine {
  core::Amount net = 0;  // after discount, before VAT
  core::Amount vat = 0;
  std::int32_t rate_bps = 0;
  core::TaxClass tax_class = core::TaxClass::Standard;

  bool operator==(const CheckedPurchaseLine&) const = default;
};

// The arithmetic and the texts of one line; the first failure ends it.
// Accounts, items and dims are the creator's to check.
core::Result<CheckedPurchaseLine> check_purchase_line(const PurchaseLineInput& line);

struct PurchaseLinesTotals {
  core::Amount subtotal = 0;  // sum of nets
  core::Amount tax = 0;       // sum of VAT

  bool operator==(const PurchaseLinesTotals&) const = default;
};

// 1 to 1,000 lines, each checked in order, their sums held in the safe range.
core::Result<PurchaseLinesTotals> check_purchase_lines(std::span<const PurchaseLineInput> lines);

struct BillInput {
  std::string contact_id;
  std::optional<std::string> supplier_number;
  std::string issue_date;
  std::optional<std::string> due_date;
  std::vector<PurchaseLineInput> lines;
  std::optional<std::string> notes;
  std::optional<std::string> attachment_id;
  PurchaseDims dims;
  std::optional<std::string> external_ref;  // never written out

  bool operator==(const BillInput&) const = default;
};

// The argument of createBill and updateDraftBill, after the shared input
// check; any failure is INVALID_INPUT with the standard fields sentence.
core::Result<BillInput> parse_bill_input(const core::Json& argument);
// The eight stored keys in order, absent values as null, no externalRef.
core::Json bill_input_json(const BillInput& input);
// The text kept in input_json.
core::Result<std::string> serialize_bill_input(const BillInput& input);

enum class BillStatus : std::uint8_t {
  Draft,
  PendingApproval,
  Approved,
  Open,
  PartiallyPaid,
  Paid,
  Void
};
inline constexpr std::array<std::string_view, 7> kBillStatusWords{
    "draft", "pending_approval", "approved", "open", "partially_paid", "paid", "void"};

std::string_view bill_status_word(BillStatus status);
std::optional<BillStatus> parse_bill_status(std::string_view word);

enum class BillSource : std::uint8_t { Bill, Money };

struct Bill {
  std::string id;
  std::string number;
  BillStatus status = BillStatus::Draft;  // derived once posted
  BillInput input;
  std::vector<std::string> line_ids;  // by line_no
  core::Amount subtotal = 0;
  core::Amount tax = 0;
  core::Amount total = 0;
  core::Amount amount_paid = 0;
  core::Amount outstanding = 0;
  std::optional<std::string> entry_id;
  std::optional<std::string> reversal_entry_id;
  std::optional<std::string> replaces_id;
  std::optional<std::string> etims_purchase_id;
  std::optional<std::string> override_note;
  std::optional<std::string> void_reason;
  BillSource source = BillSource::Bill;
  // Columns the reply does not carry but the purchases code reads.
  std::string requester_id;
  std::optional<std::string> external_ref;

  bool operator==(const Bill&) const = default;
};

// The Bill reply in its key order; STORAGE_ERROR when it cannot be written.
core::Result<core::Json> serialize_bill(const Bill& bill);

// The bill with its derived status and amounts; INVALID_INPUT kBillNotFound
// when there is none. Writes nothing.
core::Result<Bill> get_bill(BooksContext& books, std::string_view id);

// Every bill issued within the optional bounds (inclusive) whose branch the
// actor works in (a bill without a branch only for an unrestricted actor), by
// due date and then number; the first bill that does not read ends the list.
// With a limit, only that many of the list's first bills.
core::Result<std::vector<Bill>> list_bills(BooksContext& books,
                                           std::optional<std::string_view> from,
                                           std::optional<std::string_view> to,
                                           std::optional<std::uint32_t> limit = std::nullopt);

// The bills of these ids, as list_bills gives them, each found by its key.
core::Result<std::vector<Bill>> list_bills_of_ids(BooksContext& books,
                                                  std::span<const std::string> ids);

enum class PurchaseNumberKind : std::uint8_t { Bill, PurchaseOrder };

// BILL-0001 or PO-0001 (with the device's series when the book syncs), skipping
// numbers already taken; stores the counter inside the caller's write.
core::Result<std::string> next_purchase_number(BooksContext& books, PurchaseNumberKind kind);

// The contact of `contact_id`, else the oldest contact of the trimmed `name`
// (letter case aside), else a new supplier of that name; none when neither is
// given. A customer found becomes `both`. Writes on the caller's write.
core::Result<std::optional<Contact>> find_or_create_supplier(
    BooksContext& books, std::optional<std::string_view> contact_id,
    std::optional<std::string_view> name);

// Writes the input's lines into bill_lines inside the caller's write: ids
// stable per bill and position, a row rewritten only when it changed, the old
// tail deleted.
core::Status insert_bill_lines(BooksContext& books, std::string_view bill_id,
                               const BillInput& input);

}  // namespace tavoro::db
