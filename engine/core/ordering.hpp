// The orderings that results rely on: rows by code, group lines by type then code,
// dimension keys, and the parts of a pro-rata split. Every sort here is stable, so
// elements that compare equal keep the order they were given in.
#pragma once

#include <algorithm>
#include <compare>
#include <string_view>
#include <vector>

#include "core/account_type.hpp"
#include "core/dims.hpp"
#include "core/money.hpp"

namespace tavoro::core {

// Byte-wise: "1000" < "200" < "2000", and bytes above 0x7F sort after ASCII.
bool code_less(std::string_view a, std::string_view b);

template <class Row>
void sort_by_code(std::vector<Row>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return code_less(a.code, b.code); });
}

// Account type in declaration order (asset first), then code byte-wise.
bool group_line_less(AccountType type_a, std::string_view code_a, AccountType type_b,
                     std::string_view code_b);

template <class Line>
void sort_group_lines(std::vector<Line>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return group_line_less(a.type, a.code, b.type, b.code);
  });
}

// Branch, then department, then project; an absent value sorts before any present
// one and present values compare byte-wise.
std::strong_ordering compare_dims(const Dims& a, const Dims& b);
bool dims_less(const Dims& a, const Dims& b);

struct ProRataPart {
  Amount weight = 0;
  Dims dims;
};

struct ProRataShare {
  Dims dims;
  Amount amount = 0;
};

inline constexpr std::uint64_t kMaxProRataParts = 100'000;

// Divides amount over the parts in proportion to their weights (largest remainder
// method): each part gets the whole units of its share, and the units left over go
// one each to the parts with the largest remainders (ties: dimensions ascending).
// The shares come back ordered by dimensions (stable) and always add up to amount.
// A negative amount is split by its magnitude and every share takes its sign.
// Refused: a negative weight ("Split weights must not be negative"), a zero total
// weight, which includes no parts at all ("Rate denominator must not be zero"),
// more than kMaxProRataParts parts, and an amount outside the safe range.
Result<std::vector<ProRataShare>> pro_rata_split(Amount amount,
                                                 const std::vector<ProRataPart>& parts);

}  // namespace tavoro::core
