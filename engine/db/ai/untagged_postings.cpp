#include "db/ai/untagged_postings.hpp"

#include <string_view>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

// The entries with a line on a payroll account: payroll's postings, whatever
// their source.
#define TAVORO_PAYROLL_ROLE_ENTRIES                                \
  "SELECT p.entry_id FROM accounts pa CROSS JOIN entry_lines p ON" \
  " p.account_id=pa.id WHERE pa.role IN ('salaries','staffLoans','netSalariesPayable')"

// An entry e of the period ?1 to ?2 is one of them.
#define TAVORO_UNTAGGED_POSTING                                              \
  " AND e.source<>'payroll' AND EXISTS(SELECT 1 FROM entry_lines l WHERE"    \
  " l.entry_id=e.id AND l.branch_id IS NULL AND l.department_id IS NULL AND" \
  " l.project_id IS NULL)"

constexpr std::string_view kDaysCount =
    "SELECT coalesce(SUM(entries),0) FROM untagged_entry_days WHERE date BETWEEN ?1 AND ?2";
constexpr std::string_view kPayrollRoleCount =
    "SELECT count(*) FROM entries e WHERE e.id IN (" TAVORO_PAYROLL_ROLE_ENTRIES
    ") AND e.date BETWEEN ?1 AND ?2" TAVORO_UNTAGGED_POSTING;
// The number of entries, as the chain numbers them.
constexpr std::string_view kEntriesCount = "SELECT coalesce(max(seq),0) FROM entries";
constexpr std::string_view kEntriesOfUntaggedDays =
    "SELECT count(*) FROM untagged_entry_days d CROSS JOIN entries e ON e.date=d.date WHERE "
    "d.date BETWEEN ?1 AND ?2";

// "+" keeps the planner on the id order, which the LIMIT then cuts short.
constexpr std::string_view kFirstInIdOrder =
    "SELECT e.id FROM entries e WHERE +e.date BETWEEN ?1 AND ?2" TAVORO_UNTAGGED_POSTING
    " AND e.id NOT IN (" TAVORO_PAYROLL_ROLE_ENTRIES ") ORDER BY e.id LIMIT ?3";
constexpr std::string_view kFirstOfUntaggedDays =
    "SELECT e.id FROM untagged_entry_days d CROSS JOIN entries e ON e.date=d.date WHERE "
    "d.date BETWEEN ?1 AND ?2" TAVORO_UNTAGGED_POSTING
    " AND e.id NOT IN (" TAVORO_PAYROLL_ROLE_ENTRIES ") ORDER BY e.id LIMIT ?3";

#undef TAVORO_UNTAGGED_POSTING
#undef TAVORO_PAYROLL_ROLE_ENTRIES

// Below this many entries the walk in id order is taken without weighing the
// other: it costs less than counting the entries of the untagged days.
constexpr std::uint64_t kShortWalk = 50'000;

core::Result<std::uint64_t> count_of(BooksContext& books, std::string_view sql, SqlParams params) {
  const SqlValue value = TAVORO_TRY(query_scalar(books.connection, sql, params));
  const auto* count = std::get_if<std::int64_t>(&value);
  if (count == nullptr || *count < 0) return std::unexpected(core::storage_error());
  return static_cast<std::uint64_t>(*count);
}

}  // namespace

core::Result<FoundRecords> untagged_postings(BooksContext& books, const CheckPeriod& period,
                                             std::size_t shown) {
  FoundRecords found;
  const std::vector<SqlValue> in_period{period.start, period.end};
  const std::uint64_t days = TAVORO_TRY(count_of(books, kDaysCount, in_period));
  if (days == 0) return found;
  const std::uint64_t payroll = TAVORO_TRY(count_of(books, kPayrollRoleCount, in_period));
  if (payroll > days) return std::unexpected(core::storage_error());
  found.total = days - payroll;
  if (found.total == 0 || shown == 0) return found;
  // The id walk meets an untagged posting about once in entries / total.
  const std::uint64_t entries = TAVORO_TRY(count_of(books, kEntriesCount, {}));
  const std::uint64_t id_walk = shown * (entries / found.total + 1);
  bool by_day = false;
  if (id_walk > kShortWalk) {
    const std::uint64_t day_walk = TAVORO_TRY(count_of(books, kEntriesOfUntaggedDays, in_period));
    by_day = day_walk < id_walk;
  }
  TAVORO_TRY(query_each_column_row(books.connection,
                                   std::string(by_day ? kFirstOfUntaggedDays : kFirstInIdOrder),
                                   {period.start, period.end, static_cast<std::int64_t>(shown)},
                                   [&found](const ColumnRow& row) -> core::Result<RowFlow> {
                                     const std::string_view id = TAVORO_TRY(row.text(0));
                                     found.first.emplace_back(id);
                                     return RowFlow::Continue;
                                   }));
  return found;
}

}  // namespace tavoro::db
