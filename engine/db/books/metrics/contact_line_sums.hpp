// The lines of a split by contact summed as they pass in the contact index's
// order (a contact's lines by account, an account's by day): by the parts of
// each group's key (its account when split by account or category, its month
// when by month) before they are folded, and every contact's by account and
// month for the unassigned shares. The texts of a key are written once a
// group rather than once a line, and a line's month is told by its count
// (core::month_count).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "core/result.hpp"
#include "db/books/metrics/metric_shares.hpp"
#include "db/books/metrics/text_places.hpp"

namespace tavoro::db {

// Sums by month, a month's place its number past the first one met: the
// months of a book are few, and a line's month is then told by a subtraction
// where a table of them cost a search a line.
class MonthSums {
 public:
  core::Status add(std::uint32_t month, core::Amount amount);

  // `each(month, sum)` for every month a line was added to, a sum of nothing
  // included.
  template <class Each>
  core::Status each(Each&& each) const {
    for (std::size_t at = 0; at < cells_.size(); ++at) {
      if (cells_[at].met) TAVORO_TRY(each(first_ + static_cast<std::uint32_t>(at), cells_[at].sum));
    }
    return {};
  }

  void clear() { cells_.clear(); }

 private:
  struct Cell {
    core::Amount sum = 0;
    bool met = false;
  };
  std::uint32_t first_ = 0;
  std::vector<Cell> cells_;
};

class ContactLineSums {
 public:
  // A group's sum: the contact, and the account and month when the group is
  // split by them (the empty text otherwise).
  using Group = std::function<core::Status(std::string_view contact, std::string_view account,
                                           std::string_view month, core::Amount sum)>;
  // Every contact's sum of an account's month.
  using Share = std::function<core::Status(std::string_view account, std::string_view month,
                                           core::Amount sum)>;

  ContactLineSums(bool by_account, bool by_month, const TextSet& accounts, Group group);

  // A line, in the index's order; one of an account not counted is passed.
  core::Status add(std::string_view contact, std::string_view account_id, std::string_view date,
                   core::Amount amount);
  // Gives the last contact's groups, then every account's months.
  core::Status finish(const Share& share);

 private:
  struct Run {
    std::uint32_t account = 0;
    std::uint32_t month = 0;
    bool operator==(const Run&) const = default;
  };

  // The counted account's place, given it when first met; none for another.
  std::optional<std::uint32_t> place_of(std::string_view account_id);
  core::Status give_run();
  core::Status give_contact();

  const bool by_account_;
  const bool by_month_;
  const TextSet& accounts_;
  Group group_;
  TextPlaces account_ids_;
  std::string account_id_;                // the last line's
  std::optional<std::uint32_t> account_;  // its place; none for an account not counted
  std::string contact_;
  std::vector<MonthSums> account_months_;  // by the account's place
  MonthSums contact_months_;               // split by month alone
  Run run_;
  std::optional<core::Amount> run_sum_;
};

}  // namespace tavoro::db
