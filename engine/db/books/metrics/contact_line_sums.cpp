#include "db/books/metrics/contact_line_sums.hpp"

#include <utility>

namespace tavoro::db {

core::Result<std::uint32_t> month_number(std::string_view date) {
  const auto digits = [&](std::size_t from, std::size_t count) -> core::Result<std::uint32_t> {
    std::uint32_t number = 0;
    for (std::size_t at = from; at < from + count; ++at) {
      if (at >= date.size() || date[at] < '0' || date[at] > '9') {
        return std::unexpected(core::storage_error());
      }
      number = number * 10 + static_cast<std::uint32_t>(date[at] - '0');
    }
    return number;
  };
  const std::uint32_t year = TAVORO_TRY(digits(0, 4));
  const std::uint32_t of_year = TAVORO_TRY(digits(5, 2));
  if (of_year < 1 || of_year > 12) return std::unexpected(core::storage_error());
  return year * 12 + of_year - 1;
}

std::string month_of_number(std::uint32_t number) {
  std::string text = std::to_string(number / 12);
  text.insert(0, text.size() < 4 ? 4 - text.size() : 0, '0');
  const std::uint32_t of_year = number % 12 + 1;
  return text + (of_year < 10 ? "-0" : "-") + std::to_string(of_year);
}

core::Status MonthSums::add(std::uint32_t month, core::Amount amount) {
  if (cells_.empty()) {
    first_ = month;
  } else if (month < first_) {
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
  if (const auto found = places_.find(account_id); found != places_.end()) return found->second;
  if (!accounts_.contains(account_id)) return std::nullopt;
  const auto place = static_cast<std::uint32_t>(account_ids_.size());
  account_ids_.emplace_back(account_id);
  places_.emplace(std::string(account_id), place);
  account_months_.emplace_back();
  return place;
}

core::Status ContactLineSums::add(std::string_view contact, std::string_view account_id,
                                  std::string_view date, core::Amount amount) {
  if (account_id != account_id_) {
    account_id_ = account_id;
    account_ = place_of(account_id);
  }
  if (!account_) return {};
  if (contact != contact_) {
    TAVORO_TRY(give_contact());
    contact_ = contact;
  }
  const std::uint32_t month = TAVORO_TRY(month_number(date));
  TAVORO_TRY(account_months_[*account_].add(month, amount));
  // Split by month alone, a contact's months come again with each account.
  if (by_month_ && !by_account_) return contact_months_.add(month, amount);
  const Run key{by_account_ ? *account_ : 0, by_month_ ? month : 0};
  if (run_sum_ && !(key == run_)) TAVORO_TRY(give_run());
  run_ = key;
  run_sum_ = TAVORO_TRY(core::add_amounts(run_sum_.value_or(0), amount));
  return {};
}

core::Status ContactLineSums::give_run() {
  TAVORO_TRY(group_(contact_, by_account_ ? std::string_view(account_ids_[run_.account]) : "",
                    by_month_ ? month_of_number(run_.month) : "", *run_sum_));
  run_sum_.reset();
  return {};
}

core::Status ContactLineSums::give_contact() {
  if (run_sum_) TAVORO_TRY(give_run());
  TAVORO_TRY(contact_months_.each([&](std::uint32_t month, core::Amount sum) {
    return group_(contact_, "", month_of_number(month), sum);
  }));
  contact_months_.clear();
  return {};
}

core::Status ContactLineSums::finish(const Share& share) {
  TAVORO_TRY(give_contact());
  for (std::uint32_t place = 0; place < account_months_.size(); ++place) {
    TAVORO_TRY(account_months_[place].each([&](std::uint32_t month, core::Amount sum) {
      return share(account_ids_[place], month_of_number(month), sum);
    }));
  }
  return {};
}

}  // namespace tavoro::db
