// The VAT analysis written with every entry that carries VAT: one row per tax
// class in entry_vat, in the entry's own write and never changed. Also the steps
// of recording money with VAT: the rate a class stands for, the override audit
// record, and the refusals shared by the money writers.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/account_role.hpp"
#include "core/error.hpp"
#include "core/vat_amount.hpp"
#include "core/vat_rates.hpp"
#include "db/base/books_context.hpp"
#include "db/base/store.hpp"
#include "db/books/chart/account.hpp"

namespace tavoro::db {

enum class VatKind { Sale, Purchase };

std::string_view vat_kind_word(VatKind kind);

// INVALID_INPUT "Use invoice matching for receivables. Record or match the
// invoice payment instead." for the receivables role.
core::Status refuse_receivables_account(std::optional<core::AccountRole> role);

inline constexpr std::int64_t kReducedVatRateBps = core::kKenyaReducedVatRateBps;

// The rate of the record: its own rateBps, else the class's: none for the
// VAT-free classes, the pack's standard rate on the date for standard, and
// kReducedVatRateBps for reduced.
core::Result<std::int64_t> vat_rate_of(BooksContext& books, const core::VatIncluded& vat,
                                       std::string_view date);

// Rows of one entry grouped by class (net and VAT summed, highest rate kept),
// written in class order, classes netting to nothing left out.
core::Status insert_entry_vat(BooksContext& books, std::string_view entry_id, VatKind kind,
                              std::span<const core::CheckedVat> rows);

// The audit row "vat.override" when the record fixed a VAT whose size differs
// from the one worked out of the amount's size at the rate.
core::Status record_vat_override(BooksContext& books, std::string_view entry_id,
                                 core::Amount amount, const core::VatIncluded& vat,
                                 std::int64_t rate_bps, core::Amount vat_used);

// One entry_vat row's class, rate, net and VAT; a class outside the vocabulary,
// a rate beyond 32 bits or an amount beyond the safe range fails the read.
core::Result<core::CheckedVat> read_vat_row(const RowMap& row);

// An entry's rows, ordered by kind and class; rows of the other kind negated.
core::Result<std::vector<core::CheckedVat>> entry_vat_signed_rows(BooksContext& books,
                                                                  std::string_view entry_id,
                                                                  VatKind kind);

// The live account of each role that has one, in the given order.
core::Result<std::vector<Account>> vat_role_accounts(BooksContext& books,
                                                     std::span<const core::AccountRole> roles);

}  // namespace tavoro::db
