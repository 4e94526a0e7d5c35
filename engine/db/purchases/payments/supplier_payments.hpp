// Supplier payments: money paid to one supplier out of a cash, bank or mobile
// money account, settled against the supplier's open bills with tax withheld
// where the bills carry elections, and the supplier credit left over. A credit
// use spends that credit on later bills without moving money; both are rows of
// supplier_payments with their own entry, and both are undone by reversing
// that entry. Every operation here runs in its own write transaction, or
// inside the caller's when one is open.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

inline constexpr std::string_view kSupplierPaymentNotFound = "Supplier payment not found";
inline constexpr std::size_t kMostBillAllocations = 400;
inline constexpr std::size_t kMostPaymentRequestKeyBytes = 256;

// The gross part of one bill that a payment or credit use settles: cash plus
// any tax withheld from it.
struct BillAllocation {
  std::string bill_id;
  core::Amount amount = 0;

  bool operator==(const BillAllocation&) const = default;
};

struct BillPaymentInput {
  std::string contact_id;
  std::string date;
  std::string money_account_id;
  core::Amount amount = 0;  // cash out of the money account; what no bill takes stays as credit
  std::vector<BillAllocation> allocations;
  std::optional<std::string> reference;
  std::optional<std::string> request_key;

  bool operator==(const BillPaymentInput&) const = default;
};

struct ApplySupplierCredit {
  std::string payment_id;  // the payment whose credit is spent
  std::string date;
  std::vector<BillAllocation> allocations;
  std::optional<std::string> request_key;

  bool operator==(const ApplySupplierCredit&) const = default;
};

struct SupplierPayment {
  std::string id;
  std::string contact_id;
  std::string date;
  std::string money_account_id;  // the payables account for a credit use
  core::Amount amount = 0;       // gross: cash plus tax withheld; a credit use's total allocated
  core::Amount cash_amount = 0;
  core::Amount withholding_amount = 0;
  std::vector<BillAllocation> allocations;
  std::string entry_id;
  std::optional<std::string> reversal_entry_id;
  std::optional<std::string> reference;
  std::optional<std::string> source_payment_id;
  core::Amount available_credit = 0;
  // Columns the reply does not carry.
  std::optional<std::string> request_key;
  std::string input_json;

  bool operator==(const SupplierPayment&) const = default;
};

// The argument readers: unknown keys refused, any malformed, missing or extra
// field INVALID_INPUT with the standard fields sentence.
core::Result<BillPaymentInput> read_bill_payment_input(const core::Json& argument);
core::Result<ApplySupplierCredit> read_apply_supplier_credit(const core::Json& argument);

// The texts kept in input_json, compact and in key order, absent keys as null:
// what request keys compare byte for byte.
core::Result<std::string> serialize_bill_payment_input(const BillPaymentInput& input);
core::Result<std::string> serialize_apply_supplier_credit(const ApplySupplierCredit& input);

// The SupplierPayment reply in its key order; STORAGE_ERROR when it cannot be
// written.
core::Result<core::Json> serialize_supplier_payment(const SupplierPayment& payment);

// Records the payment, or returns the payment already recorded under the same
// request key and the same input.
core::Result<SupplierPayment> record_bill_payment(BooksContext& books,
                                                  const BillPaymentInput& input);

// INVALID_INPUT kSupplierPaymentNotFound when there is none. Writes nothing.
core::Result<SupplierPayment> get_supplier_payment(BooksContext& books, std::string_view id);

// Settles bills out of a payment's credit; the credit use as a payment.
core::Result<SupplierPayment> apply_supplier_credit(BooksContext& books,
                                                    const ApplySupplierCredit& input);

// Reverses a payment or credit use at `date` (an ISO date, checked before any
// write), undoing first every credit use that spent its credit. A payment
// already undone comes back unchanged.
core::Result<SupplierPayment> undo_bill_payment(BooksContext& books, std::string_view payment_id,
                                                std::string_view date);

// Payments and credit uses, of one supplier when given, in payment order
// (date, then id).
core::Result<std::vector<SupplierPayment>> list_supplier_payments(
    BooksContext& books, std::optional<std::string_view> contact_id);

// The payments and credit uses of these ids, in the same order, each found by
// its key.
core::Result<std::vector<SupplierPayment>> list_supplier_payments_of_ids(
    BooksContext& books, std::span<const std::string> ids);

// recordBillPayment, getSupplierPayment, applySupplierCredit,
// undoBillPayment, listSupplierPayments.
BindingTable supplier_payment_bindings();

}  // namespace tavoro::db
