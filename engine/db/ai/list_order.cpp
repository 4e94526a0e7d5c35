#include "db/ai/list_order.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

namespace tavoro::db {
namespace {

constexpr std::size_t kMaxTerms = 3;
// Members tried, in a row of many: the first ones a row names.
constexpr std::size_t kMaxCandidates = 16;
// The neighbours compared, over every choice tried, per row of the list: a
// list in no order gives up after this much, however its rows fall.
constexpr std::size_t kComparisonsPerRow = 64;

const core::Json& null_value() {
  static const core::Json kNull = nullptr;
  return kNull;
}

const core::Json& value_of(const core::Json& row, const std::string& member) {
  if (member.empty()) return row;
  if (!row.is_object()) return null_value();
  const auto found = row.find(member);
  return found == row.end() ? null_value() : *found;
}

// -1, 0 or 1: how `a` stands to `b` in the order.
int compare_in(const core::Json& a, const core::Json& b, const ListOrder& order) {
  for (const OrderTerm& term : order) {
    const core::Json& x = value_of(a, term.member);
    const core::Json& y = value_of(b, term.member);
    if (x == y) continue;
    const bool less = x < y;
    return less != term.descending ? -1 : 1;
  }
  return 0;
}

int compare_values(const core::Json& row, const core::Json& values, const ListOrder& order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    const core::Json& x = value_of(row, order[i].member);
    const core::Json& y = values[i];
    if (x == y) continue;
    const bool less = x < y;
    return less != order[i].descending ? -1 : 1;
  }
  return 0;
}

// The directions under which each row comes strictly after the one before,
// where the members give one: at each two neighbours, the first member they
// differ in must rise (or fall) as it did everywhere else it decided.
std::optional<ListOrder> ordered_by(const core::Json& rows, const std::vector<std::string>& members,
                                    std::size_t& budget) {
  std::vector<int> direction(members.size(), 0);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (budget == 0) return std::nullopt;
    --budget;
    std::size_t k = 0;
    while (k < members.size() &&
           value_of(rows[i - 1], members[k]) == value_of(rows[i], members[k])) {
      ++k;
    }
    if (k == members.size()) return std::nullopt;
    const int rises = value_of(rows[i - 1], members[k]) < value_of(rows[i], members[k]) ? 1 : -1;
    if (direction[k] == 0) direction[k] = rises;
    if (direction[k] != rises) return std::nullopt;
  }
  ListOrder order;
  for (std::size_t k = 0; k < members.size(); ++k) {
    order.push_back(OrderTerm{members[k], direction[k] < 0});
  }
  return order;
}

bool alike_in_every_row(const core::Json& rows, const std::string& member) {
  for (const core::Json& row : rows) {
    if (value_of(row, member) != value_of(rows.front(), member)) return false;
  }
  return true;
}

// The members a row is tried by: those that name a record first (its id, a
// member naming an id, its code, number, name or key), then the rest; none
// that is alike in every row, which orders nothing.
std::vector<std::string> candidate_members(const core::Json& rows) {
  const core::Json& row = rows.front();
  if (!row.is_object()) return {""};
  std::vector<std::string> first;
  std::vector<std::string> rest;
  for (const auto& [name, value] : row.items()) {
    if (value.is_object() || alike_in_every_row(rows, name)) continue;
    const bool names_record = name == "id" || name.ends_with("Id") || name.ends_with("_id") ||
                              name == "code" || name == "number" || name == "name" || name == "key";
    (names_record ? first : rest).push_back(name);
  }
  std::ranges::stable_partition(first, [](const std::string& name) { return name == "id"; });
  first.insert(first.end(), rest.begin(), rest.end());
  if (first.size() > kMaxCandidates) first.resize(kMaxCandidates);
  return first;
}

// Every choice of `count` distinct members, the last one varying slowest.
bool try_orders(const core::Json& rows, const std::vector<std::string>& members,
                std::vector<std::string>& chosen, std::size_t count, std::size_t& budget,
                std::optional<ListOrder>& found) {
  if (budget == 0) return false;
  if (chosen.size() == count) {
    found = ordered_by(rows, chosen, budget);
    return found.has_value();
  }
  for (const std::string& member : members) {
    if (std::ranges::find(chosen, member) != chosen.end()) continue;
    chosen.push_back(member);
    if (try_orders(rows, members, chosen, count, budget, found)) return true;
    chosen.pop_back();
  }
  return false;
}

}  // namespace

std::optional<ListOrder> find_list_order(const core::Json& rows) {
  if (!rows.is_array() || rows.size() < 2) return std::nullopt;
  const std::vector<std::string> members = candidate_members(rows);
  std::size_t budget = kComparisonsPerRow * rows.size();
  for (std::size_t count = 1; count <= std::min(kMaxTerms, members.size()); ++count) {
    std::vector<std::string> chosen;
    std::optional<ListOrder> found;
    if (try_orders(rows, members, chosen, count, budget, found)) return found;
  }
  return std::nullopt;
}

bool keeps_order(const core::Json& rows, const ListOrder& order) {
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (compare_in(rows[i - 1], rows[i], order) >= 0) return false;
  }
  return true;
}

core::Json order_values(const core::Json& row, const ListOrder& order) {
  core::Json values = core::Json::array();
  for (const OrderTerm& term : order) values.push_back(value_of(row, term.member));
  return values;
}

std::size_t first_after(const core::Json& rows, const ListOrder& order, const core::Json& values) {
  std::size_t low = 0;
  std::size_t high = rows.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (compare_values(rows[middle], values, order) <= 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

std::optional<std::size_t> row_holding(const core::Json& rows, const ListOrder& order,
                                       const core::Json& values) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (compare_values(rows[i], values, order) == 0) return i;
  }
  return std::nullopt;
}

core::Json order_json(const ListOrder& order) {
  core::Json out = core::Json::array();
  for (const OrderTerm& term : order)
    out.push_back(core::Json::array({term.member, term.descending}));
  return out;
}

std::optional<ListOrder> order_from_json(const core::Json& value) {
  if (!value.is_array() || value.empty() || value.size() > kMaxTerms) return std::nullopt;
  ListOrder order;
  for (const core::Json& term : value) {
    if (!term.is_array() || term.size() != 2 || !term[0].is_string() || !term[1].is_boolean()) {
      return std::nullopt;
    }
    order.push_back(OrderTerm{term[0].get<std::string>(), term[1].get<bool>()});
  }
  return order;
}

}  // namespace tavoro::db
