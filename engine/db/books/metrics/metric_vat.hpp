// The VAT-inclusive (gross) amount of an income or expense line: the entry's
// VAT on that side shared over its lines of the line's type in line order, so
// that the shares of one entry add up to its VAT exactly.
#pragma once

#include "core/error.hpp"
#include "core/money.hpp"

namespace tavoro::db {

// The running totals of one line's entry, over the lines of the line's type.
struct VatShareInput {
  core::Amount amount = 0;      // the line's own amount (a)
  std::int64_t net_prefix = 0;  // this line and the ones before it (P)
  std::int64_t net_total = 0;   // every such line (N), not zero
  std::int64_t vat_total = 0;   // the entry's VAT on the line's side (V)
};

// q(P x V) - q((P - a) x V), q dividing by N and truncating toward zero. A
// value that does not fit 64 bits on the way is STORAGE_ERROR; a share outside
// the safe range is INVALID_AMOUNT.
core::Result<core::Amount> vat_share(const VatShareInput& line);

// The line's amount with its share added, within the safe range.
core::Result<core::Amount> gross_line_amount(const VatShareInput& line);

}  // namespace tavoro::db
