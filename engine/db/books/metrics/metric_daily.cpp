#include "db/books/metrics/metric_daily.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/compact_json.hpp"
#include "core/result.hpp"
#include "db/ai/page_cursor.hpp"
#include "db/books/metrics/account_months.hpp"
#include "db/books/metrics/metric_lines.hpp"
#include "db/books/metrics/metric_shares.hpp"

namespace tavoro::db {
namespace {

bool is_tag(MetricDimension dimension) {
  return dimension == MetricDimension::Branch || dimension == MetricDimension::Department ||
         dimension == MetricDimension::Project;
}

// Whether the metric splits or filters by a tag, so reads the daily sums per
// tag combination (account_daily_dims) rather than per account.
bool reads_tags(const MetricQuery& query) {
  const ListQuery& filter = query.filter;
  return filter.branch_id || filter.department_id || filter.project_id ||
         std::ranges::any_of(query.group_by, is_tag);
}

// A grouping's expression over the daily sums per account; empty for a tag,
// which those per tag combination hold, and for the contact, which none do.
std::string_view daily_expression(MetricDimension dimension) {
  switch (dimension) {
    case MetricDimension::Account:
    case MetricDimension::Category:
      return "d.account_id";
    case MetricDimension::Day:
      return "d.date";
    case MetricDimension::Month:
      return "substr(d.date,1,7)";
    case MetricDimension::Contact:
    case MetricDimension::Branch:
    case MetricDimension::Department:
    case MetricDimension::Project:
      return "";
  }
  return "";
}

std::string joined_keys(const MetricQuery& query) {
  std::string out;
  for (std::size_t i = 0; i < query.group_by.size(); ++i) {
    if (i > 0) out += ",";
    out += daily_expression(query.group_by[i]);
  }
  return out;
}

// Which of an account's daily sums a measure takes: its net movement, or its
// debit or credit lines' alone (money in and money out).
enum class DailySide : std::uint8_t { Net, Debits, Credits };

DailySide daily_side(const MetricMeasure& measure) {
  if (measure.name == "cash_in") return DailySide::Debits;
  if (measure.name == "cash_out") return DailySide::Credits;
  return DailySide::Net;
}

// The measure's condition on the account alone: money in and out count the
// money accounts' lines of one side.
std::string_view account_condition(const MetricSelection& selection) {
  if (daily_side(selection.measure) == DailySide::Net) return selection.measure.condition;
  return "a.role IN ('cash','bank','mobileMoney')";
}

SqlWhere daily_conditions(const MetricSelection& selection) {
  SqlWhere where;
  where.add(selection.family.condition);
  where.add(account_condition(selection));
  where.add_in("d.account_id", selection.query.filter.account_ids);
  where.add_period("d.date", selection.period);
  return where;
}

// The daily sums of the side, as d.account_id, d.date and d.signed; a day
// with no line of the side has no row (a day's credits are nil only when it
// had no credit line; its debits, when nil, the caller leaves out).
std::string daily_from(DailySide side) {
  switch (side) {
    case DailySide::Net:
      return " FROM account_daily d JOIN accounts a ON a.id=d.account_id";
    case DailySide::Debits:
      return " FROM (SELECT account_id,date,signed-credits AS signed FROM account_daily) d JOIN "
             "accounts a ON a.id=d.account_id";
    case DailySide::Credits:
      return " FROM (SELECT account_id,date,credits AS signed FROM account_daily WHERE credits<0) "
             "d JOIN accounts a ON a.id=d.account_id";
  }
  return "";
}

core::Result<core::Amount> signed_sum(const MetricSelection& selection, const SqlValue& stored) {
  if (std::holds_alternative<std::monostate>(stored)) return core::Amount{0};
  const auto* sum = std::get_if<std::int64_t>(&stored);
  if (sum == nullptr) return std::unexpected(core::storage_error());
  const core::Amount amount = TAVORO_TRY(core::safe_amount(*sum));
  return amount * selection.measure.sign;
}

// What the seal binds a cursor to: the metric and everything that chooses
// its groups.
std::string daily_read(const MetricSelection& selection) {
  const ListQuery& filter = selection.query.filter;
  const auto optional_text = [](const std::optional<std::string>& text) {
    return text ? core::Json(*text) : core::Json(nullptr);
  };
  core::Json groupings = core::Json::array();
  for (const MetricDimension dimension : selection.query.group_by) {
    groupings.push_back(kMetricDimensionWords[static_cast<std::size_t>(dimension)]);
  }
  return core::compact_json(core::Json::array(
      {"metric", selection.family.method, selection.measure.name,
       kMetricBasisWords[static_cast<std::size_t>(selection.query.basis)], groupings,
       selection.period.from ? core::Json(*selection.period.from) : core::Json(nullptr),
       selection.period.to, selection.query.filter.account_ids, optional_text(filter.branch_id),
       optional_text(filter.department_id), optional_text(filter.project_id)}));
}

// The order the daily sums can be read in so that each group's days come
// together, in the groups' key order: by account (the table's own key, then
// the date), or by date (its date index, then the account); none for a key
// whose groups neither order keeps together (month, then account).
enum class StreamOrder : std::uint8_t { None, ByAccount, ByDate };

bool by_account(MetricDimension dimension) {
  return dimension == MetricDimension::Account || dimension == MetricDimension::Category;
}

StreamOrder stream_order(const MetricQuery& query) {
  const MetricDimension first = query.group_by.front();
  const std::optional<MetricDimension> second =
      query.group_by.size() > 1 ? std::optional(query.group_by[1]) : std::nullopt;
  if (by_account(first)) return StreamOrder::ByAccount;
  if (!second || !by_account(*second)) return StreamOrder::ByDate;
  return first == MetricDimension::Day ? StreamOrder::ByDate : StreamOrder::None;
}

std::string_view key_part(MetricDimension dimension, std::string_view account,
                          std::string_view date) {
  if (by_account(dimension)) return account;
  return dimension == MetricDimension::Month ? date.substr(0, 7) : date;
}

// The accounts the family and measure count, within the filter's.
core::Result<TextSet> counted_accounts(BooksContext& books, const MetricSelection& selection) {
  SqlWhere where;
  where.add(selection.family.condition);
  where.add(account_condition(selection));
  where.add_in("a.id", selection.query.filter.account_ids);
  TextSet ids;
  TAVORO_TRY(query_each_column_row(books.connection, "SELECT a.id FROM accounts a" + where.clause(),
                                   where.params(),
                                   [&](const ColumnRow& row) -> core::Result<RowFlow> {
                                     const std::string_view id = TAVORO_TRY(row.text(0));
                                     ids.emplace(id);
                                     return RowFlow::Continue;
                                   }));
  return ids;
}

// Whether each group is an account's (or its category's) months, or its
// whole period, and none of its days: the group's sums then come from the
// month-end balances, a row an account and month, where the daily sums hold a
// row an account and day.
bool reads_month_ends(const MetricQuery& query, StreamOrder order) {
  return order == StreamOrder::ByAccount && !groups_by(query, MetricDimension::Day);
}

// One pass over the period's daily sums (or its accounts' months) in an order
// that keeps each group together: every group is counted and summed, and the
// page's are kept. Memory holds one page, whatever the journal.
core::Result<DailyMetricPage> streamed_page(BooksContext& books, const MetricSelection& selection,
                                            StreamOrder order,
                                            const std::optional<MetricKey>& after,
                                            std::size_t rows) {
  const TextSet accounts = TAVORO_TRY(counted_accounts(books, selection));
  const std::vector<MetricDimension>& groupings = selection.query.group_by;
  DailyMetricPage page;
  MetricKey key;
  core::Amount sum = 0;
  bool open = false;
  const auto close = [&]() -> core::Status {
    if (!open) return {};
    const core::Amount value = sum * selection.measure.sign;
    ++page.groups;
    page.total = TAVORO_TRY(core::add_amounts(page.total, value));
    if ((!after || key > *after) && page.rows.size() <= rows) {
      page.rows.push_back(MetricRow{key, value, false, std::nullopt, std::nullopt});
    }
    return {};
  };
  // An account's day or month, in the groups' order.
  const auto add = [&](std::string_view account, std::string_view date,
                       core::Amount amount) -> core::Status {
    bool same = open;
    for (std::size_t i = 0; same && i < groupings.size(); ++i) {
      same = key[i] == key_part(groupings[i], account, date);
    }
    if (!same) {
      TAVORO_TRY(close());
      key.clear();
      for (const MetricDimension dimension : groupings) {
        key.emplace_back(key_part(dimension, account, date));
      }
      sum = 0;
      open = true;
    }
    sum = TAVORO_TRY(core::add_amounts(sum, amount));
    return {};
  };
  if (reads_month_ends(selection.query, order)) {
    const AccountMonthSums months =
        TAVORO_TRY(account_month_totals(books, selection.period, accounts));
    for (const auto& [month, amount] : months) TAVORO_TRY(add(month.first, month.second, amount));
  } else {
    SqlWhere period;
    period.add_period("d.date", selection.period);
    const std::string sql =
        order == StreamOrder::ByAccount
            ? "SELECT d.account_id,d.date,d.signed FROM account_daily d NOT INDEXED" +
                  period.clause() + " ORDER BY d.account_id,d.date"
            : "SELECT d.account_id,d.date,d.signed FROM account_daily d INDEXED BY "
              "account_daily_date" +
                  period.clause() + " ORDER BY d.date,d.account_id";
    TAVORO_TRY(query_each_column_row(
        books.connection, sql, period.params(), [&](const ColumnRow& row) -> core::Result<RowFlow> {
          const std::string_view account = TAVORO_TRY(row.text(0));
          if (!accounts.contains(account)) return RowFlow::Continue;
          const std::string_view date = TAVORO_TRY(row.text(1));
          const std::int64_t stored = TAVORO_TRY(row.integer(2));
          const std::int64_t amount = TAVORO_TRY(core::safe_amount(stored));
          TAVORO_TRY(add(account, date, amount));
          return RowFlow::Continue;
        }));
  }
  TAVORO_TRY(close());
  if (page.rows.size() > rows) {
    page.rows.pop_back();
    page.more = page.rows.back().key;
  }
  return page;
}

// The page of every group after `after`, in key order.
DailyMetricPage page_of_sums(const MetricSums& sums, const std::optional<MetricKey>& after,
                             std::size_t rows) {
  DailyMetricPage page;
  page.groups = sums.groups.size();
  page.total = sums.total;
  auto group = after ? sums.groups.upper_bound(*after) : sums.groups.begin();
  for (; group != sums.groups.end(); ++group) {
    if (page.rows.size() == rows) {
      page.more = page.rows.back().key;
      break;
    }
    page.rows.push_back(MetricRow{group->first, group->second, false, std::nullopt, std::nullopt});
  }
  return page;
}

// The daily sums per tag combination folded into their groups as they are
// read, in no order, and the page taken from the groups in key order: SQLite
// grouped and joined them to the chart several times slower than the
// journal's own lines are read. Memory holds the groups, as a read of the
// lines does.
core::Result<DailyMetricPage> folded_page(BooksContext& books, const MetricSelection& selection,
                                          const std::optional<MetricKey>& after, std::size_t rows) {
  const TextSet accounts = TAVORO_TRY(counted_accounts(books, selection));
  const ListQuery& filter = selection.query.filter;
  SqlWhere where;
  if (filter.branch_id) where.add("d.branch_id=?", *filter.branch_id);
  if (filter.department_id) where.add("d.department_id=?", *filter.department_id);
  if (filter.project_id) where.add("d.project_id=?", *filter.project_id);
  where.add_period("d.date", selection.period);
  const std::vector<MetricDimension>& groupings = selection.query.group_by;
  MetricFold fold;
  std::string joined;
  TAVORO_TRY(query_each_column_row(
      books.connection,
      "SELECT d.account_id,d.date,d.branch_id,d.department_id,d.project_id,d.signed FROM "
      "account_daily_dims d" +
          where.clause(),
      where.params(), [&](const ColumnRow& row) -> core::Result<RowFlow> {
        const std::string_view account = TAVORO_TRY(row.text(0));
        if (!accounts.contains(account)) return RowFlow::Continue;
        const std::string_view date = TAVORO_TRY(row.text(1));
        joined.clear();
        for (const MetricDimension dimension : groupings) {
          if (!is_tag(dimension)) {
            MetricFold::append_part(joined, key_part(dimension, account, date));
            continue;
          }
          const int column = dimension == MetricDimension::Branch       ? 2
                             : dimension == MetricDimension::Department ? 3
                                                                        : 4;
          const std::string_view tag = TAVORO_TRY(row.text(column));
          MetricFold::append_part(joined, tag.empty() ? std::string_view("Unassigned") : tag);
        }
        const std::int64_t stored = TAVORO_TRY(row.integer(5));
        const core::Amount amount = TAVORO_TRY(core::safe_amount(stored));
        TAVORO_TRY(fold.add(joined, amount * selection.measure.sign));
        return RowFlow::Continue;
      }));
  return page_of_sums(fold.sums(), after, rows);
}

// A split by one kind of tag or by contact, from the sums that hold its
// shares (metric_shares.hpp).
core::Result<DailyMetricPage> shares_page(BooksContext& books, const MetricSelection& selection,
                                          const std::optional<MetricKey>& after, std::size_t rows) {
  const TextSet accounts = TAVORO_TRY(counted_accounts(books, selection));
  const MetricSums sums = TAVORO_TRY(share_sums(books, selection, accounts));
  return page_of_sums(sums, after, rows);
}

// The groups grouped in SQL, for a key no order of the daily sums keeps
// together: one count of them all, then the page after the cursor's key.
core::Result<DailyMetricPage> grouped_page(BooksContext& books, const MetricSelection& selection,
                                           const std::optional<MetricKey>& after,
                                           std::size_t rows) {
  const std::string keys = joined_keys(selection.query);
  const std::size_t width = selection.query.group_by.size();
  const DailySide side = daily_side(selection.measure);
  const std::string from = daily_from(side);
  SqlWhere where = daily_conditions(selection);
  // A day whose debits are nil had none.
  if (side == DailySide::Debits) where.add("d.signed<>0");
  const std::string grouped = from + where.clause() + " GROUP BY " + keys;

  DailyMetricPage page;
  const std::vector<RowMap> counted = TAVORO_TRY(query_all_rows(
      books.connection,
      "SELECT COUNT(*) AS groups,SUM(v) AS total FROM (SELECT SUM(d.signed) AS v" + grouped + ")",
      where.params()));
  if (counted.size() != 1) return std::unexpected(core::storage_error());
  const auto groups = TAVORO_TRY(row_int(counted.front(), "groups"));
  page.groups = static_cast<std::size_t>(groups);
  page.total = TAVORO_TRY(signed_sum(selection, counted.front().at("total")));

  // The groups after the cursor's key, in key order: the journal's own
  // byte-wise order of texts, as the metric's keys are ordered.
  if (after) {
    std::string values;
    for (std::size_t i = 0; i < width; ++i) {
      values += i == 0 ? "?" : ",?";
      where.params().emplace_back((*after)[i]);
    }
    where.add("(" + keys + ")>(" + values + ")");
  }
  // A negative LIMIT is none.
  where.params().emplace_back(rows == kEveryMetricRow ? std::int64_t{-1}
                                                      : static_cast<std::int64_t>(rows + 1));
  std::string select = "SELECT ";
  for (std::size_t i = 0; i < width; ++i) {
    select += std::string(daily_expression(selection.query.group_by[i])) + " AS g" +
              std::to_string(i) + ",";
  }
  const std::vector<RowMap> read =
      TAVORO_TRY(query_all_rows(books.connection,
                                select + "SUM(d.signed) AS v" + from + where.clause() +
                                    " GROUP BY " + keys + " ORDER BY " + keys + " LIMIT ?",
                                where.params()));
  for (const RowMap& row : read) {
    if (page.rows.size() == rows) {
      page.more = page.rows.back().key;
      break;
    }
    MetricRow one;
    for (std::size_t i = 0; i < width; ++i) {
      std::string member = TAVORO_TRY(row_string(row, "g" + std::to_string(i)));
      one.key.push_back(std::move(member));
    }
    one.value = TAVORO_TRY(signed_sum(selection, row.at("v")));
    page.rows.push_back(std::move(one));
  }
  return page;
}

// The VAT-inclusive page: the net one with its groups' VAT shares added. The
// groups are the same lines' on either basis.
core::Status add_vat_shares(BooksContext& books, const MetricSelection& selection,
                            DailyMetricPage& page) {
  const MetricSums shares = TAVORO_TRY(sum_vat_shares(books, selection));
  page.total = TAVORO_TRY(core::add_amounts(page.total, shares.total));
  for (MetricRow& row : page.rows) {
    const auto share = shares.groups.find(row.key);
    if (share != shares.groups.end()) {
      row.value = TAVORO_TRY(core::add_amounts(row.value, share->second));
    }
  }
  return {};
}

}  // namespace

bool reads_daily_sums(const MetricSelection& selection) {
  const MetricQuery& query = selection.query;
  const ListQuery& filter = query.filter;
  const bool account_family = selects_by_account(selection.family);
  // No sum per tag combination keeps a side apart.
  const bool sided_tags = daily_side(selection.measure) != DailySide::Net && reads_tags(query);
  const bool line_filters = filter.min || filter.max || !filter.contact_ids.empty();
  if (!account_family || sided_tags || line_filters || query.group_by.empty()) {
    return false;
  }
  if (groups_by(query, MetricDimension::Contact)) return reads_contact_shares(selection);
  return true;
}

bool pages_daily_sums(const MetricSelection& selection) {
  const MetricQuery& query = selection.query;
  return reads_daily_sums(selection) && !query.filter.limit && !query.filter.include_pending &&
         !query.compare;
}

core::Result<DailyMetricPage> daily_metric_page(BooksContext& books,
                                                const MetricSelection& selection,
                                                const std::optional<MetricKey>& after,
                                                std::size_t rows) {
  if (after && after->size() != selection.query.group_by.size()) {
    return std::unexpected(core::invalid_input(kUseTheCursor));
  }
  // The few money accounts' days of one side are grouped in SQL.
  const StreamOrder order = daily_side(selection.measure) == DailySide::Net
                                ? stream_order(selection.query)
                                : StreamOrder::None;
  DailyMetricPage page =
      TAVORO_TRY(reads_tag_month_ends(selection) || reads_contact_shares(selection)
                     ? shares_page(books, selection, after, rows)
                 : reads_tags(selection.query) ? folded_page(books, selection, after, rows)
                 : order != StreamOrder::None  ? streamed_page(books, selection, order, after, rows)
                                               : grouped_page(books, selection, after, rows));
  if (selection.query.basis == MetricBasis::Gross) {
    TAVORO_TRY(add_vat_shares(books, selection, page));
  }
  return page;
}

std::string daily_metric_cursor(BooksContext& books, const MetricSelection& selection,
                                const MetricKey& key) {
  core::Json parts = core::Json::array();
  parts.push_back(core::Json(key));
  return book_cursor_seal(books).seal(CursorPlace::Metric, daily_read(selection), parts);
}

core::Result<MetricKey> daily_metric_after(BooksContext& books, const MetricSelection& selection,
                                           const std::string& cursor) {
  const core::Json parts = TAVORO_TRY(
      book_cursor_seal(books).open(CursorPlace::Metric, daily_read(selection), cursor, 1));
  const core::Json& key = parts[0];
  if (!key.is_array() || key.size() != selection.query.group_by.size()) {
    return std::unexpected(core::invalid_input(kUseTheCursor));
  }
  MetricKey out;
  for (const core::Json& part : key) {
    if (!part.is_string()) return std::unexpected(core::invalid_input(kUseTheCursor));
    out.push_back(part.get<std::string>());
  }
  return out;
}

}  // namespace tavoro::db
