// Creating and editing draft bills: createBill checks the input, fills in the
// due date from the supplier's terms, numbers the bill and stores it as a
// draft, keeping its externalRef so that a repeated call answers the first
// bill; updateDraftBill rewrites a draft in place.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/purchases/bills/bill_record.hpp"

namespace tavoro::db {

inline constexpr std::string_view kBillRefTaken = "This reference belongs to a different bill";

// Stores a checked draft in its own write (nested inside the caller's). With
// an externalRef already used, the first bill when the input is the same, else
// INVALID_INPUT kBillRefTaken.
core::Result<Bill> create_bill(BooksContext& books, const BillInput& input);

// The bill already made under the input's externalRef (read as createBill
// reads it), or none when the input names no reference or none is taken.
core::Result<std::optional<Bill>> bill_under_reference(BooksContext& books, const BillInput& input);

// The issue date plus `terms_days` days.
core::Result<std::string> bill_due_date(std::string_view issue_date, std::uint32_t terms_days);

// The supplier's payment terms in days ("Contact not found").
core::Result<std::uint32_t> supplier_terms_days(BooksContext& books, std::string_view contact_id);

// The account, stock item and dims checks of lines shared by bills, orders and
// the purchase budget check, after the line check of each.
core::Status check_bill_lines(BooksContext& books, std::span<const PurchaseLineInput> lines);

// The write of updateDraftBill; answers the bill read again.
core::Result<Bill> update_draft_bill(BooksContext& books, std::string_view bill_id,
                                     const BillInput& input);

// The write of setSupplierTerms.
core::Status set_supplier_terms(BooksContext& books, std::string_view contact_id,
                                std::int64_t days);

}  // namespace tavoro::db
