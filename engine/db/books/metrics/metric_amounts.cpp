#include "db/books/metrics/metric_amounts.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/compact_json.hpp"
#include "core/result.hpp"
#include "core/text_hash.hpp"
#include "db/base/read_snapshot.hpp"
#include "db/books/metrics/entry_days.hpp"
#include "db/books/metrics/entry_places.hpp"
#include "db/books/metrics/metric_accounts.hpp"
#include "db/books/metrics/metric_lines.hpp"
#include "db/books/metrics/metric_run.hpp"

namespace tavoro::db {
namespace {

bool splits_by_line_alone(MetricDimension dimension) {
  return dimension == MetricDimension::Account || dimension == MetricDimension::Category ||
         dimension == MetricDimension::Day || dimension == MetricDimension::Month;
}

// The magnitudes abs(amount) >= min and <= max keep, as one range of
// positive amounts; none when they keep no line (no line is zero).
struct Magnitudes {
  std::int64_t lowest = 1;
  std::int64_t highest = std::numeric_limits<std::int64_t>::max();
};

std::optional<Magnitudes> kept_magnitudes(const MetricSelection& selection) {
  Magnitudes kept;
  if (selection.min_abs) kept.lowest = std::max(kept.lowest, *selection.min_abs);
  if (selection.max_abs) kept.highest = *selection.max_abs;
  if (kept.lowest > kept.highest) return std::nullopt;
  return kept;
}

// A line of the ranges, its entry and account by their place in the read.
struct RangeLine {
  std::uint32_t entry = 0;
  std::uint32_t account = 0;
  core::Amount amount = 0;
};

struct RangeRead {
  // Each account once, whether its debits or its credits are read or both.
  std::vector<std::string> accounts;
  std::unordered_map<std::string, std::uint32_t, core::TextHash, std::equal_to<>> account_places;
  std::vector<RangeLine> lines;
  // Each line's entry id, end to end, until the lines are all read and their
  // entries are given places (`place_entries`).
  std::string entry_ids;
  std::vector<std::uint32_t> entry_id_ends;
  EntryPlaces entries;
  // Each entry's day as its place in `days`; EntryDays::kOutside outside the period.
  std::vector<std::uint32_t> day_of;
  std::vector<std::string> days;
  // Each day's month, as its place in `months`.
  std::vector<std::uint32_t> month_of;
  std::vector<std::string> months;
};

// The lines of the accounts' amounts from `lowest` to `highest`; false when
// the read would hold more than kMostAmountRangeLines.
core::Result<bool> read_range(BooksContext& books, const std::vector<std::string>& accounts,
                              std::int64_t lowest, std::int64_t highest, RangeRead& read) {
  if (accounts.empty()) return true;
  for (const std::string& id : accounts) {
    if (read.account_places.emplace(id, static_cast<std::uint32_t>(read.accounts.size())).second) {
      read.accounts.push_back(id);
    }
  }
  bool whole = true;
  // The index gives an account's lines together, so the last account found
  // is nearly always the line's.
  std::string_view last_account;
  std::uint32_t last_place = 0;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT l.account_id,l.amount,l.entry_id FROM entry_lines l INDEXED BY "
      "entry_lines_account_amount WHERE l.account_id IN (SELECT value FROM json_each(?)) AND "
      "l.amount BETWEEN ? AND ?",
      {SqlValue(core::compact_json(core::Json(accounts))), SqlValue(lowest), SqlValue(highest)},
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        if (read.lines.size() == kMostAmountRangeLines) {
          whole = false;
          return RowFlow::Stop;
        }
        const std::string_view account = TAVORO_TRY(row.text(0));
        if (last_account.empty() || account != last_account) {
          const auto found = read.account_places.find(account);
          if (found == read.account_places.end()) return std::unexpected(core::storage_error());
          last_account = found->first;
          last_place = found->second;
        }
        const std::int64_t stored = TAVORO_TRY(row.integer(1));
        const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
        const std::string_view entry = TAVORO_TRY(row.text(2));
        read.entry_ids.append(entry);
        read.entry_id_ends.push_back(static_cast<std::uint32_t>(read.entry_ids.size()));
        read.lines.push_back(RangeLine{0, last_place, amount});
        return RowFlow::Continue;
      }));
  return whole;
}

// Each line's entry given its place, the table sized for them all at once and
// each slot asked of memory a few lines ahead of its add, where one add at a
// time waited for its slot and a growing table was built again and again.
void place_entries(RangeRead& read) {
  constexpr std::size_t kAhead = 16;
  const auto entry_id = [&](std::size_t line) {
    const std::uint32_t begin = line == 0 ? 0 : read.entry_id_ends[line - 1];
    return std::string_view(read.entry_ids).substr(begin, read.entry_id_ends[line] - begin);
  };
  const std::size_t count = read.lines.size();
  read.entries.reserve(count);
  std::array<std::uint64_t, kAhead> hashes{};
  for (std::size_t line = 0; line < std::min(kAhead, count); ++line) {
    hashes[line] = EntryPlaces::hash_of(entry_id(line));
    read.entries.prefetch(hashes[line]);
  }
  for (std::size_t line = 0; line < count; ++line) {
    const std::uint64_t hash = hashes[line % kAhead];
    if (line + kAhead < count) {
      hashes[line % kAhead] = EntryPlaces::hash_of(entry_id(line + kAhead));
      read.entries.prefetch(hashes[line % kAhead]);
    }
    read.lines[line].entry = read.entries.add(entry_id(line), hash);
  }
  read.entry_ids = std::string();
  read.entry_id_ends = std::vector<std::uint32_t>();
}

// The days of the entries the lines name that fall in the period, and each
// day's month, each held once.
core::Status read_days(BooksContext& books, const MetricSelection& selection, RangeRead& read) {
  EntryDays days = TAVORO_TRY(entry_days_in_period(books, selection.period, read.entries));
  std::unordered_map<std::string_view, std::uint32_t, core::TextHash, std::equal_to<>> month_places;
  read.month_of.reserve(days.days.size());
  for (const std::string& day : days.days) {
    const std::string_view month = std::string_view(day).substr(0, 7);
    auto found = month_places.find(month);
    if (found == month_places.end()) {
      found = month_places.emplace(month, static_cast<std::uint32_t>(read.months.size())).first;
      read.months.emplace_back(month);
    }
    read.month_of.push_back(found->second);
  }
  read.day_of = std::move(days.day_of);
  read.days = std::move(days.days);
  return {};
}

// A grouping's part of a line's key as a place: of its account, day or month.
std::uint32_t part_place(MetricDimension dimension, const RangeRead& read, const RangeLine& line,
                         std::uint32_t day) {
  if (dimension == MetricDimension::Day) return day;
  if (dimension == MetricDimension::Month) return read.month_of[day];
  return line.account;
}

std::string_view part_text(MetricDimension dimension, const RangeRead& read, std::uint32_t place) {
  if (dimension == MetricDimension::Day) return read.days[place];
  if (dimension == MetricDimension::Month) return read.months[place];
  return read.accounts[place];
}

// The lines in the period folded into their groups, each keyed by its parts'
// places (at most two, kMaxMetricGroupings) packed in one integer, and the
// keys' texts written once a group.
core::Result<MetricSums> fold_lines(const MetricSelection& selection, const RangeRead& read) {
  const std::vector<MetricDimension>& groupings = selection.query.group_by;
  std::unordered_map<std::uint64_t, core::Amount> groups;
  MetricSums sums;
  for (const RangeLine& line : read.lines) {
    const std::uint32_t day = read.day_of[line.entry];
    if (day == EntryDays::kOutside) continue;
    std::uint64_t key = 0;
    for (const MetricDimension dimension : groupings) {
      key = key << 32 | part_place(dimension, read, line, day);
    }
    // The sign is ±1 and the amount safe, so the product stays safe.
    const core::Amount value = line.amount * selection.measure.sign;
    core::Amount& sum = groups[key];
    sum = TAVORO_TRY(core::add_amounts(sum, value));
    sums.total = TAVORO_TRY(core::add_amounts(sums.total, value));
  }
  for (const auto& [packed, value] : groups) {
    MetricKey key(groupings.size());
    std::uint64_t rest = packed;
    for (std::size_t i = groupings.size(); i-- > 0; rest >>= 32) {
      key[i] = part_text(groupings[i], read, static_cast<std::uint32_t>(rest & 0xFFFF'FFFFU));
    }
    sums.groups.emplace(std::move(key), value);
  }
  return sums;
}

core::Status add_shares(BooksContext& books, const MetricSelection& selection, MetricSums& sums) {
  const MetricSums shares = TAVORO_TRY(sum_vat_shares(books, selection));
  sums.total = TAVORO_TRY(core::add_amounts(sums.total, shares.total));
  for (const auto& [key, share] : shares.groups) {
    TAVORO_TRY(add_to_group(sums.groups, key, share));
  }
  return {};
}

}  // namespace

bool reads_amount_ranges(const MetricSelection& selection) {
  const MetricQuery& query = selection.query;
  const ListQuery& filter = query.filter;
  const bool bounded = selection.min_abs || selection.max_abs;
  const bool line_filters =
      filter.branch_id || filter.department_id || filter.project_id || !filter.contact_ids.empty();
  return bounded && !line_filters && selects_by_account(selection.family) &&
         std::ranges::all_of(query.group_by, splits_by_line_alone);
}

core::Result<std::optional<MetricSums>> sum_amount_ranges(BooksContext& books,
                                                          const MetricSelection& selection) {
  const ReadSnapshot snapshot(books.connection);
  RangeRead read;
  if (const std::optional<Magnitudes> kept = kept_magnitudes(selection)) {
    const std::vector<std::string> debits =
        TAVORO_TRY(counted_accounts_of_sign(books, selection, 1));
    const std::vector<std::string> credits =
        TAVORO_TRY(counted_accounts_of_sign(books, selection, -1));
    const bool held = TAVORO_TRY(read_range(books, debits, kept->lowest, kept->highest, read));
    if (!held) return std::optional<MetricSums>();
    const bool all_held =
        TAVORO_TRY(read_range(books, credits, -kept->highest, -kept->lowest, read));
    if (!all_held) return std::optional<MetricSums>();
  }
  place_entries(read);
  TAVORO_TRY(read_days(books, selection, read));
  MetricSums sums = TAVORO_TRY(fold_lines(selection, read));
  if (selection.query.basis == MetricBasis::Gross) TAVORO_TRY(add_shares(books, selection, sums));
  return std::optional<MetricSums>(std::move(sums));
}

}  // namespace tavoro::db
