// What the sales documents share: the id of a new invoice, payment, credit note
// or contact, the receivable pieces of an entry by dimensions, and the exact
// split of an amount over such pieces.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dims.hpp"
#include "core/error.hpp"
#include "core/money.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// A fresh id from the host; with an external reference, the stable id of
// "externalRef|<kind>|<reference>", so a repeated create meets its own record.
// Kinds: invoice, payment, creditNote, contact.
core::Result<std::string> new_document_id(BooksContext& books, std::string_view kind,
                                          const std::optional<std::string>& external_ref);

struct DimsAmount {
  core::Dims dims;
  core::Amount amount = 0;

  bool operator==(const DimsAmount&) const = default;
};

enum class EntrySide { Debit, Credit };

// How much of the entry's receivables lies on each dimension combination, on
// its debit or its credit side, in no particular order.
core::Result<std::vector<DimsAmount>> receivable_pieces(BooksContext& books,
                                                        std::string_view entry_id, EntrySide side);

// The amount over the pieces by weight (largest remainder, ties by dimensions):
// shares that add up to the amount, zero shares dropped, in dimension order.
// Splitting 0, or over weights totalling 0, gives none; a negative weight or a
// total past 128 bits is a storage error.
core::Result<std::vector<DimsAmount>> split_amount_pro_rata(core::Amount amount,
                                                            const std::vector<DimsAmount>& pieces);

}  // namespace tavoro::db
