// Comparisons behind the engine's stable sorts, and the pro-rata split.
#include "core/ordering.hpp"

#include <cstddef>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace tavoro::core {
namespace {

std::strong_ordering compare_bytes(std::string_view a, std::string_view b) {
  // char_traits<char> compares as unsigned char, which is byte order.
  const int c = a.compare(b);
  // Only the sign of c has a meaning, so it is mapped to the three orderings.
  return c < 0 ? std::strong_ordering::less
               : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

std::strong_ordering compare_optional(const std::optional<std::string>& a,
                                      const std::optional<std::string>& b) {
  // Past this test both are present or both absent, so checking a alone is enough to dereference
  // both.
  if (a.has_value() != b.has_value()) {
    return a.has_value() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  return a ? compare_bytes(*a, *b) : std::strong_ordering::equal;
}

using Unsigned = unsigned __int128;

// One part's share before leftovers are given out. The index leads back to the part once the
// quotas are sorted, and the remainder is kept as an exact numerator over the total weight, so
// nothing is rounded.
struct Quota {
  std::size_t index;
  Unsigned whole;
  Unsigned remainder;
};

Result<Unsigned> total_weight(const std::vector<ProRataPart>& parts) {
  Unsigned total = 0;
  for (const auto& part : parts) {
    // Must come before the cast, which would turn -1 into a huge unsigned weight.
    if (part.weight < 0)
      return std::unexpected(invalid_input("Split weights must not be negative"));
    total += static_cast<Unsigned>(part.weight);
  }
  // The caller divides by this total, so zero has to stop here.
  if (total == 0) return std::unexpected(invalid_input("Rate denominator must not be zero"));
  return total;
}

}  // namespace

bool code_less(std::string_view a, std::string_view b) {
  return compare_bytes(a, b) < 0;
}

bool group_line_less(AccountType type_a, std::string_view code_a, AccountType type_b,
                     std::string_view code_b) {
  if (type_a != type_b) return type_a < type_b;
  return code_less(code_a, code_b);
}

std::strong_ordering compare_dims(const Dims& a, const Dims& b) {
  // A later field is looked at only when the ones before it are equal.
  if (const auto c = compare_optional(a.branch, b.branch); c != 0) return c;
  if (const auto c = compare_optional(a.department, b.department); c != 0) return c;
  return compare_optional(a.project, b.project);
}

bool dims_less(const Dims& a, const Dims& b) {
  return compare_dims(a, b) < 0;
}

Result<std::vector<ProRataShare>> pro_rata_split(Amount amount,
                                                 const std::vector<ProRataPart>& parts) {
  // The size limit also bounds the weight sum: 100,000 weights below 2^63 stay far inside 128
  // bits.
  TAVORO_TRY(check_input_size(parts.size(), kMaxProRataParts));
  TAVORO_TRY(safe_amount(amount));
  const Unsigned total = TAVORO_TRY(total_weight(parts));
  // Below 2^53 times below 2^63: every product fits in 128 bits.
  const Unsigned magnitude =
      static_cast<Unsigned>(amount < 0 ? -static_cast<Wide>(amount) : static_cast<Wide>(amount));
  std::vector<Quota> quotas;
  quotas.reserve(parts.size());
  Unsigned handed_out = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Unsigned product = magnitude * static_cast<Unsigned>(parts[i].weight);
    // For 7 over weights 1, 1, 2 the products are 7, 7, 14 and the total 4: wholes 1, 1, 3 and
    // remainders 3, 3, 2, which leaves 2 units to hand out.
    quotas.push_back({i, product / total, product % total});
    handed_out += product / total;
  }
  std::stable_sort(quotas.begin(), quotas.end(), [&parts](const Quota& a, const Quota& b) {
    if (a.remainder != b.remainder) return a.remainder > b.remainder;
    return dims_less(parts[a.index].dims, parts[b.index].dims);
  });
  // Fewer units are left over than there are parts, since each remainder is below one unit.
  for (Unsigned left = magnitude - handed_out, i = 0; i < left; ++i) {
    // A unit only reaches a part with a remainder above zero, since the remainders add up to left
    // times total and each is below total. A zero weight therefore stays at nothing.
    quotas[static_cast<std::size_t>(i)].whole += 1;
  }
  std::vector<ProRataShare> shares(parts.size());
  for (const auto& quota : quotas) {
    const auto whole = static_cast<Amount>(quota.whole);
    // Writing back by index restores the given order, which the stable sort below needs to keep
    // parts with equal dimensions as they came, not by remainder.
    shares[quota.index] = {parts[quota.index].dims, amount < 0 ? -whole : whole};
  }
  std::stable_sort(shares.begin(), shares.end(), [](const ProRataShare& a, const ProRataShare& b) {
    return dims_less(a.dims, b.dims);
  });
  return shares;
}

}  // namespace tavoro::core
