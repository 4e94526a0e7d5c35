#include "db/books/metrics/metric_shares.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/base/read_snapshot.hpp"
#include "db/books/metrics/contact_line_sums.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kUnassigned = "Unassigned";

// The column of account_daily_dims, and the kind of account_month_end_tags, a
// tag grouping reads; none for another grouping.
struct TagColumn {
  MetricDimension dimension;
  std::string_view column;
  std::string_view kind;
};
constexpr std::array<TagColumn, 3> kTagColumns{{
    {MetricDimension::Branch, "branch_id", "branch"},
    {MetricDimension::Department, "department_id", "department"},
    {MetricDimension::Project, "project_id", "project"},
}};

const TagColumn* tag_column(MetricDimension dimension) {
  const auto found = std::ranges::find(kTagColumns, dimension, &TagColumn::dimension);
  return found == kTagColumns.end() ? nullptr : &*found;
}

bool is_split(MetricDimension dimension) {
  return dimension == MetricDimension::Contact || tag_column(dimension) != nullptr;
}

// The groupings besides the split that an account's month names: the account
// (or its category) and the month.
bool names_an_account_month(MetricDimension dimension) {
  return dimension == MetricDimension::Account || dimension == MetricDimension::Category ||
         dimension == MetricDimension::Month;
}

// The one split of the groupings, when every other names an account's month.
std::optional<MetricDimension> the_split(const MetricQuery& query) {
  std::optional<MetricDimension> split;
  for (const MetricDimension dimension : query.group_by) {
    if (is_split(dimension)) {
      if (split) return std::nullopt;
      split = dimension;
    } else if (!names_an_account_month(dimension)) {
      return std::nullopt;
    }
  }
  return split;
}

bool filters_by_tag_or_contact(const ListQuery& filter) {
  return filter.branch_id || filter.department_id || filter.project_id ||
         !filter.contact_ids.empty();
}

bool net_side(const MetricSelection& selection) {
  return selection.measure.name != "cash_in" && selection.measure.name != "cash_out";
}

// An account's month: the unit the shares and the account's sums are met in.
using AccountMonth = std::pair<std::string, std::string>;
using AccountMonthSums = std::map<AccountMonth, core::Amount>;

core::Status add_to(AccountMonthSums& sums, std::string_view account, std::string_view month,
                    core::Amount amount) {
  core::Amount& sum = sums[AccountMonth(account, month)];
  sum = TAVORO_TRY(core::add_amounts(sum, amount));
  return {};
}

// The first and last day a month can hold, as texts that order around its days.
std::string first_of(std::string_view month) {
  return std::string(month) + "-01";
}
std::string past_end_of(std::string_view month) {
  return std::string(month) + "-32";
}

// A month's text from its year and number (1 to 12).
std::string month_text(int year, int of_year) {
  std::string text = std::to_string(year) + (of_year < 10 ? "-0" : "-");
  return text + std::to_string(of_year);
}

int year_of(std::string_view month) {
  return std::stoi(std::string(month.substr(0, 4)));
}
int number_of(std::string_view month) {
  return std::stoi(std::string(month.substr(5, 2)));
}

std::string next_month(std::string_view month) {
  const int of_year = number_of(month);
  return of_year == 12 ? month_text(year_of(month) + 1, 1)
                       : month_text(year_of(month), of_year + 1);
}

std::string previous_month(std::string_view month) {
  const int of_year = number_of(month);
  return of_year == 1 ? month_text(year_of(month) - 1, 12)
                      : month_text(year_of(month), of_year - 1);
}

// Groups folded under their joined keys, with the keys met so far: an
// unassigned share that comes to nothing is looked up only when no other part
// of its group is there.
class ShareFold {
 public:
  ShareFold(const MetricSelection& selection, MetricDimension split)
      : selection_(selection), split_(split) {}

  // The group of a share (the split's text, none for the unassigned one) of
  // an account's day or month.
  const std::string& key_of(std::optional<std::string_view> share, std::string_view account,
                            std::string_view date) {
    joined_.clear();
    for (const MetricDimension dimension : selection_.query.group_by) {
      std::string_view part;
      if (dimension == split_) {
        part = share.value_or(kUnassigned);
      } else if (dimension == MetricDimension::Month) {
        part = date.substr(0, 7);
      } else {
        part = account;
      }
      MetricFold::append_part(joined_, part);
    }
    return joined_;
  }

  core::Status add(std::optional<std::string_view> share, std::string_view account,
                   std::string_view date, core::Amount amount) {
    const std::string& key = key_of(share, account, date);
    met_.emplace(key);
    return fold_.add(key, amount * selection_.measure.sign);
  }

  bool met(std::optional<std::string_view> share, std::string_view account, std::string_view date) {
    return met_.contains(key_of(share, account, date));
  }

  MetricSums sums() const { return fold_.sums(); }

 private:
  const MetricSelection& selection_;
  MetricDimension split_;
  std::string joined_;
  TextSet met_;
  MetricFold fold_;
};

// Whether a line of the account without a share lies in the month, within the
// period.
using UnassignedLookUp =
    std::function<core::Result<bool>(std::string_view account, std::string_view month)>;

// The unassigned share of each account's month: its sum less its shares'. One
// that comes to nothing while shares are there is a group only when a line
// without a share is there too.
core::Status add_unassigned(const AccountMonthSums& totals, const AccountMonthSums& shares,
                            ShareFold& fold, const UnassignedLookUp& look_up) {
  std::vector<const AccountMonth*> uncertain;
  for (const auto& [part, total] : totals) {
    const auto share = shares.find(part);
    core::Amount unassigned = total;
    if (share != shares.end()) unassigned = TAVORO_TRY(core::add_amounts(total, -share->second));
    if (unassigned == 0 && share != shares.end()) {
      uncertain.push_back(&part);
      continue;
    }
    TAVORO_TRY(fold.add(std::nullopt, part.first, part.second, unassigned));
  }
  for (const AccountMonth* part : uncertain) {
    if (fold.met(std::nullopt, part->first, part->second)) continue;
    const bool has_lines = TAVORO_TRY(look_up(part->first, part->second));
    if (has_lines) {
      TAVORO_TRY(fold.add(std::nullopt, part->first, part->second, 0));
    }
  }
  return {};
}

// The month's days within the period, as bounds for a date column.
std::pair<std::string, std::string> days_within(const MetricSelection& selection,
                                                std::string_view month) {
  std::string from = first_of(month);
  std::string to = past_end_of(month);
  if (selection.period.from && *selection.period.from > from) from = *selection.period.from;
  to = std::min(to, selection.period.to);
  return {std::move(from), std::move(to)};
}

core::Result<bool> any_row(BooksContext& books, std::string_view sql, SqlParams params) {
  bool found = false;
  TAVORO_TRY(query_each_column_row(books.connection, sql, std::move(params),
                                   [&](const ColumnRow&) -> core::Result<RowFlow> {
                                     found = true;
                                     return RowFlow::Stop;
                                   }));
  return found;
}

// Whether any account moved on a day the condition over `date` takes.
core::Result<bool> any_day(BooksContext& books, std::string_view condition, SqlParams params) {
  return any_row(books,
                 "SELECT 1 FROM account_daily INDEXED BY account_daily_date WHERE " +
                     std::string(condition) + " LIMIT 1",
                 std::move(params));
}

// The period's whole months (from `first`, none for no start, to `last`) and
// the days outside them, read from the daily sums: the edge months that hold
// lines outside the period. A month at an edge that holds no such line is
// whole.
struct MonthSpans {
  std::optional<std::string> first;
  std::optional<std::string> last;  // none: no whole month
  std::vector<std::pair<std::string, std::string>> edges;
};

core::Result<MonthSpans> month_spans(BooksContext& books, const ResolvedReadPeriod& period) {
  MonthSpans spans;
  const std::string end_month = period.to.substr(0, 7);
  const bool days_past_end =
      TAVORO_TRY(any_day(books, "date>? AND date<=?", {period.to, past_end_of(end_month)}));
  const bool end_whole = !days_past_end;
  std::optional<std::string> start_month;
  bool start_whole = true;
  if (period.from) {
    start_month = period.from->substr(0, 7);
    const bool days_before_start =
        TAVORO_TRY(any_day(books, "date>=? AND date<?", {first_of(*start_month), *period.from}));
    start_whole = !days_before_start;
  }
  if (start_month && *start_month == end_month && !(start_whole && end_whole)) {
    spans.edges.emplace_back(*period.from, period.to);
    return spans;
  }
  if (start_month) {
    spans.first = start_whole ? *start_month : next_month(*start_month);
    if (!start_whole) spans.edges.emplace_back(*period.from, past_end_of(*start_month));
  }
  spans.last = end_whole ? end_month : previous_month(end_month);
  if (!end_whole) spans.edges.emplace_back(first_of(end_month), period.to);
  if (spans.first && *spans.first > *spans.last) spans.last.reset();
  return spans;
}

bool within(const MonthSpans& spans, std::string_view month) {
  return spans.last && month <= *spans.last && (!spans.first || month >= *spans.first);
}

// Each account's movement in each month from its running balances at month
// ends, read in key order (`key_columns` before the month): a month's is its
// balance less the last before it. `each` takes the key's texts, the month
// and the movement.
template <class Each>
core::Status month_movements(BooksContext& books, const std::string& sql, SqlParams params,
                             int key_columns, Each&& each) {
  std::vector<std::string> key;
  std::vector<std::string_view> row_key(static_cast<std::size_t>(key_columns));
  core::Amount before = 0;
  return query_each_column_row(
      books.connection, sql, std::move(params), [&](const ColumnRow& row) -> core::Result<RowFlow> {
        for (int column = 0; column < key_columns; ++column) {
          row_key[static_cast<std::size_t>(column)] = TAVORO_TRY(row.text(column));
        }
        if (!std::ranges::equal(key, row_key)) {
          key.assign(row_key.begin(), row_key.end());
          before = 0;
        }
        const std::string_view month = TAVORO_TRY(row.text(key_columns));
        const std::int64_t stored = TAVORO_TRY(row.integer(key_columns + 1));
        const core::Amount running = TAVORO_TRY(core::safe_amount(stored));
        const core::Amount moved = TAVORO_TRY(core::add_amounts(running, -before));
        before = running;
        TAVORO_TRY(each(row_key, month, moved));
        return RowFlow::Continue;
      });
}

// Each counted account's movement in each whole month of the period.
core::Status add_whole_months(BooksContext& books, const MonthSpans& spans, const TextSet& accounts,
                              AccountMonthSums& totals) {
  return month_movements(books,
                         "SELECT account_id,month,running FROM account_month_end WHERE month<=? "
                         "ORDER BY account_id,month",
                         {*spans.last}, 1,
                         [&](const std::vector<std::string_view>& key, std::string_view month,
                             core::Amount moved) -> core::Status {
                           if (!within(spans, month) || !accounts.contains(key[0])) return {};
                           return add_to(totals, key[0], month, moved);
                         });
}

core::Result<MetricSums> tag_sums(BooksContext& books, const MetricSelection& selection,
                                  const TextSet& accounts, const TagColumn& tag) {
  ShareFold fold(selection, tag.dimension);
  const MonthSpans spans = TAVORO_TRY(month_spans(books, selection.period));
  if (spans.last) {
    AccountMonthSums totals;
    AccountMonthSums shares;
    TAVORO_TRY(month_movements(
        books,
        // Sought by account and kind, the table's key: the other kinds' rows
        // are never read.
        "SELECT account_id,dimension_id,month,running FROM account_month_end_tags WHERE "
        "account_id IN (SELECT id FROM accounts) AND kind=? AND month<=? ORDER BY "
        "account_id,kind,dimension_id,month",
        {std::string(tag.kind), *spans.last}, 2,
        [&](const std::vector<std::string_view>& key, std::string_view month,
            core::Amount moved) -> core::Status {
          if (!within(spans, month) || !accounts.contains(key[0])) return {};
          TAVORO_TRY(add_to(shares, key[0], month, moved));
          return fold.add(key[1], key[0], month, moved);
        }));
    TAVORO_TRY(add_whole_months(books, spans, accounts, totals));
    const std::string look_up_sql =
        "SELECT 1 FROM account_daily_dims WHERE account_id=? AND "
        "date>=? AND date<=? AND " +
        std::string(tag.column) + "='' LIMIT 1";
    TAVORO_TRY(
        add_unassigned(totals, shares, fold,
                       [&](std::string_view account, std::string_view month) -> core::Result<bool> {
                         auto [from, to] = days_within(selection, month);
                         return any_row(books, look_up_sql, {std::string(account), from, to});
                       }));
  }
  const std::string edge_sql = "SELECT account_id,date," + std::string(tag.column) +
                               ",signed FROM account_daily_dims WHERE date>=? AND date<=?";
  for (const auto& [from, to] : spans.edges) {
    TAVORO_TRY(query_each_column_row(
        books.connection, edge_sql, {from, to}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
          const std::string_view account = TAVORO_TRY(row.text(0));
          if (!accounts.contains(account)) return RowFlow::Continue;
          const std::string_view date = TAVORO_TRY(row.text(1));
          const std::string_view share = TAVORO_TRY(row.text(2));
          const std::int64_t stored = TAVORO_TRY(row.integer(3));
          const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
          // The unassigned tag is the empty text there.
          const auto tagged = share.empty() ? std::nullopt : std::optional(share);
          TAVORO_TRY(fold.add(tagged, account, date, amount));
          return RowFlow::Continue;
        }));
  }
  return fold.sums();
}

// The lines that carry a contact within the period, off the contact index
// alone: it holds each line's account, day and amount, so no line is sought
// in the table nor its entry for its date.
core::Status fold_contact_lines(BooksContext& books, const MetricSelection& selection,
                                const TextSet& accounts, AccountMonthSums& shares,
                                ShareFold& fold) {
  const MetricQuery& query = selection.query;
  ContactLineSums contacts(
      groups_by(query, MetricDimension::Account) || groups_by(query, MetricDimension::Category),
      groups_by(query, MetricDimension::Month), accounts,
      [&](std::string_view contact, std::string_view account, std::string_view month,
          core::Amount sum) { return fold.add(contact, account, month, sum); });
  const ResolvedReadPeriod& period = selection.period;
  // The period is kept here rather than in the query: the index holds a
  // contact's lines by account before their days, so SQLite would test every
  // line too, at several steps a line.
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT contact_id,account_id,entry_date,amount FROM entry_lines INDEXED BY "
      "entry_lines_contact WHERE contact_id IS NOT NULL",
      {}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view date = TAVORO_TRY(row.text(2));
        if (date > period.to || (period.from && date < *period.from)) return RowFlow::Continue;
        const std::string_view contact = TAVORO_TRY(row.text(0));
        const std::string_view account = TAVORO_TRY(row.text(1));
        const std::int64_t stored = TAVORO_TRY(row.integer(3));
        const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
        TAVORO_TRY(contacts.add(contact, account, date, amount));
        return RowFlow::Continue;
      }));
  return contacts.finish([&](std::string_view account, std::string_view month, core::Amount sum) {
    return add_to(shares, account, month, sum);
  });
}

// Each counted account's movement in each month of the period: the whole
// months from the month-end balances, the days at an edge from the daily
// sums.
core::Result<AccountMonthSums> account_month_totals(BooksContext& books,
                                                    const MetricSelection& selection,
                                                    const TextSet& accounts) {
  AccountMonthSums totals;
  const MonthSpans spans = TAVORO_TRY(month_spans(books, selection.period));
  if (spans.last) TAVORO_TRY(add_whole_months(books, spans, accounts, totals));
  for (const auto& [from, to] : spans.edges) {
    TAVORO_TRY(query_each_column_row(
        books.connection,
        "SELECT account_id,date,signed FROM account_daily INDEXED BY account_daily_date WHERE "
        "date>=? AND date<=?",
        {from, to}, [&](const ColumnRow& row) -> core::Result<RowFlow> {
          const std::string_view account = TAVORO_TRY(row.text(0));
          if (!accounts.contains(account)) return RowFlow::Continue;
          const std::string_view date = TAVORO_TRY(row.text(1));
          const std::int64_t stored = TAVORO_TRY(row.integer(2));
          const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
          TAVORO_TRY(add_to(totals, account, date.substr(0, 7), amount));
          return RowFlow::Continue;
        }));
  }
  return totals;
}

core::Result<MetricSums> contact_sums(BooksContext& books, const MetricSelection& selection,
                                      const TextSet& accounts) {
  ShareFold fold(selection, MetricDimension::Contact);
  AccountMonthSums shares;
  TAVORO_TRY(fold_contact_lines(books, selection, accounts, shares, fold));
  const AccountMonthSums totals = TAVORO_TRY(account_month_totals(books, selection, accounts));
  TAVORO_TRY(add_unassigned(
      totals, shares, fold,
      [&](std::string_view account, std::string_view month) -> core::Result<bool> {
        auto [from, to] = days_within(selection, month);
        return any_row(books,
                       "SELECT 1 FROM entry_lines l INDEXED BY entry_lines_account_amount JOIN "
                       "entries e ON e.id=l.entry_id WHERE l.account_id=? AND l.contact_id IS "
                       "NULL AND e.date>=? AND e.date<=? LIMIT 1",
                       {std::string(account), from, to});
      }));
  return fold.sums();
}

}  // namespace

bool reads_tag_month_ends(const MetricSelection& selection) {
  const std::optional<MetricDimension> split = the_split(selection.query);
  return split && tag_column(*split) != nullptr && net_side(selection) &&
         !filters_by_tag_or_contact(selection.query.filter);
}

bool reads_contact_shares(const MetricSelection& selection) {
  return the_split(selection.query) == MetricDimension::Contact && net_side(selection) &&
         selection.payroll_visible && !filters_by_tag_or_contact(selection.query.filter);
}

core::Result<MetricSums> share_sums(BooksContext& books, const MetricSelection& selection,
                                    const TextSet& accounts) {
  // The shares and the accounts' sums are read by several statements, which
  // must see one state of the book for the unassigned share to be their
  // difference.
  const ReadSnapshot snapshot(books.connection);
  const std::optional<MetricDimension> split = the_split(selection.query);
  if (split == MetricDimension::Contact) return contact_sums(books, selection, accounts);
  const TagColumn* tag = split ? tag_column(*split) : nullptr;
  if (tag == nullptr) return std::unexpected(core::storage_error());
  return tag_sums(books, selection, accounts, *tag);
}

}  // namespace tavoro::db
