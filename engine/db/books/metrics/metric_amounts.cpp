#include "db/books/metrics/metric_amounts.hpp"

#include <algorithm>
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
#include "db/books/metrics/metric_lines.hpp"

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

using EntryPlaces = std::unordered_map<std::string, std::uint32_t, core::TextHash, std::equal_to<>>;

struct RangeRead {
  std::vector<std::string> accounts;
  std::vector<RangeLine> lines;
  EntryPlaces entries;
  std::vector<std::string> dates;  // each entry's, empty outside the period
};

// The accounts whose lines of one sign the family and measure count, within
// the filter's: the conditions read the line's account and its amount alone,
// so a line of that sign stands for every one.
core::Result<std::vector<std::string>> counted_accounts_of_sign(BooksContext& books,
                                                                const MetricSelection& selection,
                                                                std::int64_t sign) {
  SqlWhere where;
  where.add(selection.family.condition);
  where.add(selection.measure.condition);
  where.add_in("a.id", selection.query.filter.account_ids);
  std::vector<SqlValue> params{SqlValue(sign)};
  params.insert(params.end(), where.params().begin(), where.params().end());
  std::vector<std::string> ids;
  TAVORO_TRY(query_each_column_row(
      books.connection, "SELECT a.id FROM accounts a,(SELECT ? AS amount) l" + where.clause(),
      params, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row.text(0));
        ids.emplace_back(id);
        return RowFlow::Continue;
      }));
  return ids;
}

// The lines of the accounts' amounts from `lowest` to `highest`; false when
// the read would hold more than kMostAmountRangeLines.
core::Result<bool> read_range(BooksContext& books, const std::vector<std::string>& accounts,
                              std::int64_t lowest, std::int64_t highest, RangeRead& read) {
  if (accounts.empty()) return true;
  const std::size_t first = read.accounts.size();
  read.accounts.insert(read.accounts.end(), accounts.begin(), accounts.end());
  std::unordered_map<std::string_view, std::uint32_t, core::TextHash, std::equal_to<>> places;
  for (std::size_t i = first; i < read.accounts.size(); ++i) {
    places.emplace(read.accounts[i], static_cast<std::uint32_t>(i));
  }
  bool whole = true;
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
        const auto found = places.find(account);
        if (found == places.end()) return std::unexpected(core::storage_error());
        const std::int64_t stored = TAVORO_TRY(row.integer(1));
        const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
        const std::string_view entry = TAVORO_TRY(row.text(2));
        auto place = read.entries.find(entry);
        if (place == read.entries.end()) {
          place =
              read.entries.emplace(entry, static_cast<std::uint32_t>(read.entries.size())).first;
        }
        read.lines.push_back(RangeLine{place->second, found->second, amount});
        return RowFlow::Continue;
      }));
  return whole;
}

// The dates of the entries the lines name that fall in the period, from one
// walk of the period's entries in their date index.
core::Status read_dates(BooksContext& books, const MetricSelection& selection, RangeRead& read) {
  read.dates.assign(read.entries.size(), std::string());
  if (read.entries.empty()) return {};
  SqlWhere period;
  period.add_period("e.date", selection.period);
  return query_each_column_row(
      books.connection,
      "SELECT e.id,e.date FROM entries e INDEXED BY entries_date" + period.clause(),
      period.params(), [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view id = TAVORO_TRY(row.text(0));
        const auto found = read.entries.find(id);
        if (found == read.entries.end()) return RowFlow::Continue;
        const std::string_view date = TAVORO_TRY(row.text(1));
        read.dates[found->second] = date;
        return RowFlow::Continue;
      });
}

core::Result<MetricSums> fold_lines(const MetricSelection& selection, const RangeRead& read) {
  MetricFold fold;
  std::string joined;
  for (const RangeLine& line : read.lines) {
    const std::string& date = read.dates[line.entry];
    if (date.empty()) continue;
    joined.clear();
    for (const MetricDimension dimension : selection.query.group_by) {
      const std::string_view part = dimension == MetricDimension::Day ? std::string_view(date)
                                    : dimension == MetricDimension::Month
                                        ? std::string_view(date).substr(0, 7)
                                        : std::string_view(read.accounts[line.account]);
      MetricFold::append_part(joined, part);
    }
    // The sign is ±1 and the amount safe, so the product stays safe.
    TAVORO_TRY(fold.add(joined, line.amount * selection.measure.sign));
  }
  return fold.sums();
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
  TAVORO_TRY(read_dates(books, selection, read));
  MetricSums sums = TAVORO_TRY(fold_lines(selection, read));
  if (selection.query.basis == MetricBasis::Gross) TAVORO_TRY(add_shares(books, selection, sums));
  return std::optional<MetricSums>(std::move(sums));
}

}  // namespace tavoro::db
