// The money history query, its row reader and the moneyHistory method.
#include "db/books/money/money_history.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/arg_record.hpp"
#include "core/dates.hpp"
#include "core/result.hpp"
#include "db/bank_links/bank_links.hpp"
#include "db/base/method_binding.hpp"
#include "db/base/text_rules.hpp"
#include "db/base/text_util.hpp"
#include "db/books/company/company.hpp"
#include "db/books/money/search_text.hpp"
#include "db/sales_links/sales_links.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kPageLimitMessage = "limit must be a whole number from 0 to 500";

// Lines are read newest entry first through the entries' date index, so a page
// stops after its rows instead of sorting every money line of the book.
constexpr std::string_view kLinesOfEntries =
    " FROM entries e CROSS JOIN entry_lines l ON l.entry_id=e.id WHERE ";
// An entry needs a state row with live=1 to stand; one with no state row is left out. The shortcut
// in total_sql subtracts by kNotStanding instead, so the two agree only as long as every entry
// that is not a reversal has its state row.
constexpr std::string_view kStanding =
    "e.reverses_id IS NULL AND EXISTS(SELECT 1 FROM entry_state st WHERE st.entry_id=e.id AND "
    "st.live=1)";
// The entries that do not stand: reversals, and entries reversed (their state's
// live flag is kept equal to reversed_by being null). Both lists are partial
// indexes, small beside the journal.
constexpr std::string_view kNotStanding =
    "SELECT id FROM entries WHERE reverses_id IS NOT NULL UNION SELECT entry_id FROM "
    "entry_state WHERE reversed_by IS NOT NULL";
constexpr std::string_view kMoneyAccounts =
    "l.account_id IN (SELECT id FROM accounts WHERE role IN ('cash','bank','mobileMoney'))";
// read_money_history_row picks these columns by name, so a renamed alias must be changed there
// too. line_no is not shown to the caller; it is needed to find the statement line matched to this
// very line.
constexpr std::string_view kRowColumns =
    "SELECT l.branch_id,l.department_id,l.project_id,e.id AS entry_id,e.date,"
    "COALESCE(l.memo,e.memo) AS memo,e.source,l.account_id,l.amount,l.line_no";

// The number is the value's place in the list, counted from 1, so it must be taken after the push:
// the first value becomes ?1. Numbered placeholders let a condition appear several times in one
// statement while its value is bound once.
std::string parameter(std::vector<SqlValue>& params, SqlValue value) {
  params.push_back(std::move(value));
  return "?" + std::to_string(params.size());
}

// The condition must not be empty, or the text would end in a dangling AND; this is why all()
// tests entry_sql before adding it.
void add_condition(std::string& where, std::string_view condition) {
  if (!where.empty()) where += " AND ";
  where += condition;
}

// The WHERE conditions over lines `l` of entries `e`, with their parameters:
// those of the line alone apart from those that need its entry, so the total
// can be counted from the lines' own index when no entry condition is set.
struct LineConditions {
  // May refer only to l, because the shortcut in total_sql uses it where no entries table is
  // joined. It is never empty, since line_conditions begins with an account condition.
  std::string line_sql;
  std::string entry_sql;
  // Shared by both texts, with placeholders numbered across them. Values may be added at the end,
  // but reordering or removing one would shift the numbers already written into the SQL.
  std::vector<SqlValue> params;

  std::string all() const {
    std::string sql(kStanding);
    add_condition(sql, line_sql);
    if (!entry_sql.empty()) add_condition(sql, entry_sql);
    return sql;
  }
};

// Turns the query into SQL text and bound values. With account acc-cash, a start of 2024-01-06 and
// no dimension filter, line_sql begins with l.account_id=?1 and entry_sql becomes e.date>=?2.
core::Result<LineConditions> line_conditions(const MoneyHistoryQuery& query,
                                             const DimensionFilter& filter,
                                             const std::optional<SplitColumn>& split) {
  LineConditions where;
  // A given account replaces the test on the account's role; it is not added to it.
  add_condition(where.line_sql,
                query.money_account_id
                    ? "l.account_id=" + parameter(where.params, SqlValue(*query.money_account_id))
                    : std::string(kMoneyAccounts));
  // With no direction set, lines of either sign pass; a line of amount 0 fits neither "in" nor
  // "out".
  if (query.direction) {
    add_condition(where.line_sql,
                  *query.direction == MoneyDirection::In ? "l.amount>0" : "l.amount<0");
  }
  add_condition(where.line_sql, dims_where_clause(filter, "l", where.params, split));
  if (query.from)
    add_condition(where.entry_sql, "e.date>=" + parameter(where.params, SqlValue(*query.from)));
  if (query.to)
    add_condition(where.entry_sql, "e.date<=" + parameter(where.params, SqlValue(*query.to)));
  // Blank text counts as no search and adds no entry condition, so the cheaper count stays
  // available. The size limit applies to the untrimmed text.
  if (query.search && !trim_white_space(*query.search).empty()) {
    TAVORO_TRY(check_text_limit(*query.search, kMaxSearchTextBytes));
    const std::string n =
        parameter(where.params, SqlValue(like_pattern(trim_white_space(*query.search))));
    // The one bound pattern serves all three places: the entry's memo, the line's memo and the
    // names of the accounts on the other lines. The line's own account is left out, so its name
    // alone does not make a line match. A null line memo simply does not match.
    add_condition(
        where.entry_sql,
        "(e.memo LIKE " + n + " ESCAPE '\\' OR l.memo LIKE " + n +
            " ESCAPE '\\' OR EXISTS(SELECT 1 FROM entry_lines o JOIN accounts a ON "
            "a.id=o.account_id WHERE o.entry_id=e.id AND o.account_id<>l.account_id AND a.name "
            "LIKE " +
            n + " ESCAPE '\\'))");
  }
  return where;
}

// Without an entry condition the standing lines are every matching line less
// those of entries that do not stand, both counted from the lines' indexes.
std::string total_sql(const LineConditions& where) {
  // For example, with three money lines, one of a reversed entry, one of its reversal and one of a
  // standing entry, the shortcut gives 3 - 2 = 1. line_sql stands in it twice with the same
  // placeholders, so no value needs binding again.
  if (!where.entry_sql.empty()) {
    return "SELECT COUNT(*)" + std::string(kLinesOfEntries) + where.all();
  }
  return "SELECT (SELECT COUNT(*) FROM entry_lines l WHERE " + where.line_sql +
         ")-(SELECT COUNT(*) FROM entry_lines l WHERE l.entry_id IN (" + std::string(kNotStanding) +
         ") AND " + where.line_sql + ")";
}

// Runs once for each row of a page. DISTINCT names an account once even if several lines of the
// entry use it, and further lines on the row's own account are left out.
core::Result<std::vector<std::string>> other_account_ids(BooksContext& books,
                                                         std::string_view entry_id,
                                                         std::string_view account_id) {
  std::vector<std::string> ids;
  const auto add = [&ids](RowMap&& row) -> core::Result<RowFlow> {
    const std::string_view id = TAVORO_TRY(row_str(row, "account_id"));
    // Copied into a string, because the view points into a row that is gone after this callback.
    ids.emplace_back(id);
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(
      books.connection,
      "SELECT DISTINCT account_id FROM entry_lines WHERE entry_id=? AND account_id<>? "
      "ORDER BY line_no",
      {SqlValue(std::string(entry_id)), SqlValue(std::string(account_id))}, add));
  return ids;
}

// A book without a company and a company without a lock date give the same empty result, meaning
// that no date is locked.
core::Result<std::optional<std::string>> company_lock_date(BooksContext& books) {
  const std::optional<Company> company = TAVORO_TRY(get_company(books));
  return company ? company->lock_date : std::nullopt;
}

core::Json serialize_row(const MoneyHistoryRow& row) {
  core::Json json = core::Json::object();
  json["dims"] = core::serialize_dims(row.dims);
  json["entryId"] = row.entry_id;
  json["date"] = row.date;
  json["memo"] = row.memo;
  json["amount"] = row.amount;
  json["moneyAccountId"] = row.money_account_id;
  json["otherAccountIds"] = row.other_account_ids;
  json["source"] = core::entry_source_word(row.source);
  // The key is left out when there is no match, not written as null.
  if (row.statement_line_id) json["statementLineId"] = *row.statement_line_id;
  json["reversible"] = row.reversible;
  return json;
}

}  // namespace

core::Result<MoneyHistory> search_entries(BooksContext& books, const MoneyHistoryQuery& query,
                                          const DimensionFilter& filter,
                                          const std::optional<SplitColumn>& split) {
  if (query.limit > kMaxMoneyHistoryPage) {
    return std::unexpected(core::invalid_input(kPageLimitMessage));
  }
  LineConditions where = TAVORO_TRY(line_conditions(query, filter, split));
  MoneyHistory history;
  // The count has to run before the page size and offset are added to the parameters, since its
  // SQL has no placeholders for them.
  const SqlValue total = TAVORO_TRY(query_scalar(books.connection, total_sql(where), where.params));
  const auto* count = std::get_if<std::int64_t>(&total);
  if (count == nullptr) return std::unexpected(core::storage_error());
  history.total = *count;
  // A limit of 0 asks for the total alone and skips the lock date and the rows.
  if (query.limit == 0) return history;

  // Read once here and handed to each row, so all rows of the page are judged by the same date.
  const std::optional<std::string> lock_date = TAVORO_TRY(company_lock_date(books));
  std::string sql(kRowColumns);
  sql += kLinesOfEntries;
  sql += where.all();
  // The sequence number settles the order within a date and the line number within an entry, so
  // consecutive pages neither repeat nor skip a line while the book is unchanged. Each numbered
  // placeholder stays tied to its own value, whichever operand is evaluated first.
  sql += " ORDER BY e.date DESC,e.seq DESC,l.line_no LIMIT " +
         parameter(where.params, SqlValue(std::int64_t{query.limit})) + " OFFSET " +
         parameter(where.params, SqlValue(static_cast<std::int64_t>(query.offset.value_or(0))));
  // A row that cannot be read ends the query with its error, so the caller never gets a page with
  // rows silently missing.
  const auto add = [&](RowMap&& row) -> core::Result<RowFlow> {
    MoneyHistoryRow read = TAVORO_TRY(read_money_history_row(books, row, lock_date));
    history.rows.push_back(std::move(read));
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, sql, where.params, add));
  return history;
}

core::Result<MoneyHistoryRow> read_money_history_row(BooksContext& books, const RowMap& row,
                                                     const std::optional<std::string>& lock_date) {
  MoneyHistoryRow read;
  read.entry_id = TAVORO_TRY(row_str(row, "entry_id"));
  read.money_account_id = TAVORO_TRY(row_str(row, "account_id"));
  read.date = TAVORO_TRY(row_str(row, "date"));
  // The date is compared as text with the lock date below, and text order equals date order only
  // for well-formed ISO dates.
  if (!core::parse_iso_date(read.date)) return std::unexpected(core::storage_error());
  read.other_account_ids =
      TAVORO_TRY(other_account_ids(books, read.entry_id, read.money_account_id));
  // An entry of an invoice or its payment is undone from the invoice.
  const bool invoice_linked = TAVORO_TRY(entry_of_sales_document(books, read.entry_id));
  // The lock date itself is closed: with a lock at 2024-01-31, an entry of that day cannot be
  // undone but one of 2024-02-01 can.
  read.reversible = !invoice_linked && (!lock_date || read.date > *lock_date);
  read.dims.branch = TAVORO_TRY(row_text(row, "branch_id"));
  read.dims.department = TAVORO_TRY(row_text(row, "department_id"));
  read.dims.project = TAVORO_TRY(row_text(row, "project_id"));
  read.memo = TAVORO_TRY(row_str(row, "memo"));
  const std::int64_t amount = TAVORO_TRY(row_int(row, "amount"));
  read.amount = TAVORO_TRY(core::safe_amount(amount));
  const std::string_view source_word = TAVORO_TRY(row_str(row, "source"));
  const auto source = core::parse_entry_source(source_word);
  // An unknown word here comes from the stored row and not from the caller, so it is a storage
  // error.
  if (!source) return std::unexpected(core::storage_error());
  read.source = *source;
  const std::int64_t line_no = TAVORO_TRY(row_int(row, "line_no"));
  // Looked up by entry, line number and account together, so that of the two rows of a transfer
  // only the one actually matched names a statement line.
  read.statement_line_id =
      TAVORO_TRY(matched_statement_line(books, read.entry_id, line_no, read.money_account_id));
  return read;
}

core::Json serialize_money_history(const MoneyHistory& history) {
  core::Json rows = core::Json::array();
  for (const MoneyHistoryRow& row : history.rows) rows.push_back(serialize_row(row));
  return core::Json{{"rows", std::move(rows)}, {"total", history.total}};
}

static core::Result<core::Json> money_history_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const MoneyHistoryQuery query =
      TAVORO_TRY(core::read_checked_record<MoneyHistoryQuery>(argument_at(args, 0)));
  const DimensionReportOptions options =
      TAVORO_TRY(parse_dimension_report_options(argument_at(args, 1)));
  const DimensionFilter filter = options.filter.value_or(DimensionFilter{});
  // Despite its name this holds the rows as well as the count, for all dimension values together.
  const MoneyHistory total = TAVORO_TRY(search_entries(books, query, filter));
  core::Json reply = serialize_money_history(total);
  core::Json columns = core::Json::array();
  if (options.by_dimension) {
    const DimensionKind kind = *options.by_dimension;
    const std::vector<std::optional<Dimension>> split_columns =
        TAVORO_TRY(dimension_columns(books, kind));
    // Each column is a search of its own with the same limit and offset, so it has its own page
    // and its own total. Two branches and the unassigned column make three further searches after
    // the overall one.
    for (const std::optional<Dimension>& column : split_columns) {
      // An empty column stands for lines without a value of this kind; it is searched with no id
      // and answered with a null dimension.
      const SplitColumn split{kind, column ? std::optional(column->id) : std::nullopt};
      const MoneyHistory value = TAVORO_TRY(search_entries(books, query, filter, split));
      columns.push_back(
          core::Json{{"dimension", column ? serialize_dimension(*column) : core::Json(nullptr)},
                     {"value", serialize_money_history(value)}});
    }
  }
  // Always set, so a reply without a split carries an empty array.
  reply["columns"] = std::move(columns);
  return reply;
}

BindingTable money_history_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"moneyHistory", money_history_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
