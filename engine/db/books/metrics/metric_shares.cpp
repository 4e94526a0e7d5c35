#include "db/books/metrics/metric_shares.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/base/read_snapshot.hpp"
#include "db/books/metrics/account_months.hpp"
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

core::Result<MetricSums> contact_sums(BooksContext& books, const MetricSelection& selection,
                                      const TextSet& accounts) {
  ShareFold fold(selection, MetricDimension::Contact);
  AccountMonthSums shares;
  TAVORO_TRY(fold_contact_lines(books, selection, accounts, shares, fold));
  const AccountMonthSums totals =
      TAVORO_TRY(account_month_totals(books, selection.period, accounts));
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
