/*
 * Sums a metric bounded by amount from an index of the lines by account and amount.
 * reads_amount_ranges tells whether a selection can be read this way. sum_amount_ranges then finds
 * the accounts counted for each sign, gathers their lines into one HeldLines, dates them and folds
 * them into groups, all under one read snapshot. An absent result means there were too many lines
 * to hold, not that the sum is zero.
 */
#include "db/books/metrics/metric_amounts.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/compact_json.hpp"
#include "core/result.hpp"
#include "db/base/read_snapshot.hpp"
#include "db/books/metrics/entry_days.hpp"
#include "db/books/metrics/metric_accounts.hpp"
#include "db/books/metrics/metric_lines.hpp"
#include "db/books/metrics/metric_run.hpp"

namespace tavoro::db {
namespace {

// These need no more of a line than its account and its entry's date, which is all that a held
// line can tell.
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

// Bounds of 500 and 2,000 give just that range. A least bound of 0 or below is raised to 1, and a
// greatest bound of 0 leaves nothing, as 1 is above it.
std::optional<Magnitudes> kept_magnitudes(const MetricSelection& selection) {
  Magnitudes kept;
  if (selection.min_abs) kept.lowest = std::max(kept.lowest, *selection.min_abs);
  if (selection.max_abs) kept.highest = *selection.max_abs;
  if (kept.lowest > kept.highest) return std::nullopt;
  return kept;
}

// The lines of the accounts' amounts from `lowest` to `highest`; false when
// the read would hold more than kMostHeldLines.
core::Result<bool> read_range(BooksContext& books, const std::vector<std::string>& accounts,
                              std::int64_t lowest, std::int64_t highest, HeldLines& read) {
  // No account counts this sign, so there is nothing to read and the read is still whole.
  if (accounts.empty()) return true;
  for (const std::string& id : accounts) read.account_place(id);
  bool whole = true;
  // The index gives an account's lines together, so the last account found
  // is nearly always the line's.
  std::string last_account;
  std::uint32_t last_place = 0;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT l.account_id,l.amount,l.entry_id FROM entry_lines l INDEXED BY "
      "entry_lines_account_amount WHERE l.account_id IN (SELECT value FROM json_each(?)) AND "
      "l.amount BETWEEN ? AND ?",
      {SqlValue(core::compact_json(core::Json(accounts))), SqlValue(lowest), SqlValue(highest)},
      [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view account = TAVORO_TRY(row.text(0));
        if (last_account.empty() || account != last_account) {
          last_account = account;
          last_place = read.account_place(account);
        }
        const std::int64_t stored = TAVORO_TRY(row.integer(1));
        const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
        const std::string_view entry = TAVORO_TRY(row.text(2));
        // The limit covers debits and credits together, as both go into the same HeldLines.
        // Exactly kMostHeldLines rows are still whole; it is the next one that add refuses, which
        // ends the query.
        whole = read.add(entry, last_place, amount);
        return whole ? RowFlow::Continue : RowFlow::Stop;
      }));
  return whole;
}

// A grouping's part of a line's key as a place: of its account, day or month.
std::uint32_t part_place(MetricDimension dimension, const HeldLines& read, const HeldLine& line,
                         std::uint32_t day) {
  // Whatever is neither a day nor a month takes the account's place, Category included. part_text
  // must make the same choice, or a place would be read from the wrong table.
  if (dimension == MetricDimension::Day) return day;
  if (dimension == MetricDimension::Month) return read.month_of(day);
  return line.account;
}

std::string_view part_text(MetricDimension dimension, const HeldLines& read, std::uint32_t place) {
  if (dimension == MetricDimension::Day) return read.day(place);
  if (dimension == MetricDimension::Month) return read.month(place);
  return read.account(place);
}

// The lines in the period folded into their groups, each keyed by its parts'
// places (at most two, kMaxMetricGroupings) packed in one integer, and the
// keys' texts written once a group.
core::Result<MetricSums> fold_lines(const MetricSelection& selection, const HeldLines& read) {
  const std::vector<MetricDimension>& groupings = selection.query.group_by;
  std::unordered_map<std::uint64_t, core::Amount> groups;
  MetricSums sums;
  for (const HeldLine& line : read.lines()) {
    const std::uint32_t day = read.day_of(line);
    // This must come before the key is built, since kOutside is no index into the months.
    if (day == EntryDays::kOutside) continue;
    std::uint64_t key = 0;
    // Each part moves the earlier one up 32 bits: account 3 and day 5 give 3 times 2^32, plus 5.
    // Without groupings the key stays 0 and the lines share one group, whose key has no parts.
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
    // The last grouping lies in the low half, so the parts are taken off from last to first: 5 for
    // the day, then 3 for the account.
    std::uint64_t rest = packed;
    for (std::size_t i = groupings.size(); i-- > 0; rest >>= 32) {
      key[i] = part_text(groupings[i], read, static_cast<std::uint32_t>(rest & 0xFFFF'FFFFU));
    }
    sums.groups.emplace(std::move(key), value);
  }
  return sums;
}

// The shares come from a read of their own and are merged by the text of their keys, so those must
// be spelled as fold_lines spells them for a share to join its lines' group.
core::Status add_shares(BooksContext& books, const MetricSelection& selection, MetricSums& sums) {
  const MetricSums shares = TAVORO_TRY(sum_vat_shares(books, selection));
  sums.total = TAVORO_TRY(core::add_amounts(sums.total, shares.total));
  for (const auto& [key, share] : shares.groups) {
    TAVORO_TRY(add_to_group(sums.groups, key, share));
  }
  return {};
}

}  // namespace

// Accounts are tested with a sign alone, so the family's conditions may not depend on anything
// else in a line. Branch, department, project and contact filters are ruled out because read_range
// applies none of them. A read with no groupings passes the last test.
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
  // Lives until the return, so the accounts, the lines, their dates and the shares are read from
  // one state of the books.
  const ReadSnapshot snapshot(books.connection);
  HeldLines read;
  // When no magnitude is kept no line is read, but the steps below still run: the lines sum to
  // zero, and a Gross read still adds its shares.
  if (const std::optional<Magnitudes> kept = kept_magnitudes(selection)) {
    // The signs are read apart because an account may be counted for one and not the other. One
    // counted for both has no line read twice, as the lowest magnitude is at least 1 and the two
    // ranges cannot meet.
    const std::vector<std::string> debits =
        TAVORO_TRY(counted_accounts_of_sign(books, selection, 1));
    const std::vector<std::string> credits =
        TAVORO_TRY(counted_accounts_of_sign(books, selection, -1));
    const bool held = TAVORO_TRY(read_range(books, debits, kept->lowest, kept->highest, read));
    if (!held) return std::optional<MetricSums>();
    // Credits are negative, so the range turns round: 500 to 2,000 becomes -2,000 to -500. Both
    // bounds are positive here, so negating them cannot overflow.
    const bool all_held =
        TAVORO_TRY(read_range(books, credits, -kept->highest, -kept->lowest, read));
    if (!all_held) return std::optional<MetricSums>();
  }
  // Must follow both ranges, since it places the entries of the lines held by then and lets their
  // ids go, and must precede the fold, which reads each line's day.
  TAVORO_TRY(read.date(books, selection.period));
  MetricSums sums = TAVORO_TRY(fold_lines(selection, read));
  if (selection.query.basis == MetricBasis::Gross) TAVORO_TRY(add_shares(books, selection, sums));
  return std::optional<MetricSums>(std::move(sums));
}

}  // namespace tavoro::db
