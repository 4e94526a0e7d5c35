/*
 * Sums a stream of lines in one pass, giving each contact's groups once the next contact's first
 * counted line arrives and holding the sums by account and month until finish. A group ends when
 * its key changes, so lines must come ordered by contact, account and day; otherwise a group could
 * be given in pieces. finish must be called once at the end, or the last contact and all shares
 * are lost.
 */
#include "db/books/metrics/contact_line_sums.hpp"

#include <utility>

#include "core/dates.hpp"

namespace tavoro::db {

core::Status MonthSums::add(std::uint32_t month, core::Amount amount) {
  if (cells_.empty()) {
    first_ = month;
  } else if (month < first_) {
    // A month before the first shifts the cells: with first_ at 100, month 98 puts two empty cells
    // in front.
    cells_.insert(cells_.begin(), first_ - month, Cell{});
    first_ = month;
  }
  const std::size_t at = month - first_;
  if (at >= cells_.size()) cells_.resize(at + 1);
  Cell& cell = cells_[at];
  cell.sum = TAVORO_TRY(core::add_amounts(cell.sum, amount));
  cell.met = true;
  return {};
}

ContactLineSums::ContactLineSums(bool by_account, bool by_month, const TextSet& accounts,
                                 Group group)
    : by_account_(by_account), by_month_(by_month), accounts_(accounts), group_(std::move(group)) {}

std::optional<std::uint32_t> ContactLineSums::place_of(std::string_view account_id) {
  if (const auto found = account_ids_.find(account_id)) return found;
  if (!accounts_.contains(account_id)) return std::nullopt;
  // The sums get their slot in step with the new place, so a place is also an index into
  // account_months_.
  account_months_.emplace_back();
  return account_ids_.place_of(account_id);
}

core::Status ContactLineSums::add(std::string_view contact, std::string_view account_id,
                                  std::string_view date, core::Amount amount) {
  if (account_id != account_id_) {
    account_id_ = account_id;
    account_ = place_of(account_id);
  }
  if (!account_) return {};
  if (contact != contact_) {
    // The old contact is given before contact_ changes, because the callbacks read its name from
    // there.
    TAVORO_TRY(give_contact());
    contact_ = contact;
  }
  const std::optional<std::uint32_t> month = core::month_count(date);
  if (!month) return std::unexpected(core::storage_error());
  TAVORO_TRY(account_months_[*account_].add(*month, amount));
  // Split by month alone, a contact's months come again with each account.
  if (by_month_ && !by_account_) return contact_months_.add(*month, amount);
  // A part the split does not use stays 0, so without either the whole contact is one run.
  const Run key{by_account_ ? *account_ : 0, by_month_ ? *month : 0};
  if (run_sum_ && !(key == run_)) TAVORO_TRY(give_run());
  run_ = key;
  run_sum_ = TAVORO_TRY(core::add_amounts(run_sum_.value_or(0), amount));
  return {};
}

core::Status ContactLineSums::give_run() {
  TAVORO_TRY(group_(contact_, by_account_ ? account_ids_.text(run_.account) : "",
                    by_month_ ? core::month_of_count(run_.month) : "", *run_sum_));
  run_sum_.reset();
  return {};
}

core::Status ContactLineSums::give_contact() {
  if (run_sum_) TAVORO_TRY(give_run());
  TAVORO_TRY(contact_months_.each([&](std::uint32_t month, core::Amount sum) {
    return group_(contact_, "", core::month_of_count(month), sum);
  }));
  contact_months_.clear();
  return {};
}

core::Status ContactLineSums::finish(const Share& share) {
  TAVORO_TRY(give_contact());
  for (std::uint32_t place = 0; place < account_months_.size(); ++place) {
    TAVORO_TRY(account_months_[place].each([&](std::uint32_t month, core::Amount sum) {
      return share(account_ids_.text(place), core::month_of_count(month), sum);
    }));
  }
  return {};
}

}  // namespace tavoro::db
