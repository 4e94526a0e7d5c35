#include "db/books/metrics/metric_accounts.hpp"

#include <string_view>

#include "core/result.hpp"

namespace tavoro::db {

core::Result<std::vector<std::string>> counted_accounts_of_sign(BooksContext& books,
                                                                const MetricSelection& selection,
                                                                std::int64_t sign) {
  SqlWhere where;
  where.add(selection.family.condition);
  where.add(selection.measure.condition);
  where.add_in("a.id", selection.query.filter.account_ids);
  // The sign's placeholder stands in the FROM clause, ahead of those in the WHERE clause, so its
  // value must come first.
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

}  // namespace tavoro::db
