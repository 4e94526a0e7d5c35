// Reading the filed periods out of kra.filings in SQL, one row per filing.
#include "db/books/company/filed_kra_periods.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>

#include "core/result.hpp"
#include "db/base/store.hpp"

namespace tavoro::db {
namespace {

constexpr std::size_t kPeriodBytes = 7;
constexpr std::size_t kMaxWorkingIdBytes = 64;

constexpr std::string_view kFilingsQuery =
    "SELECT json_extract(f.value,'$.workingId') AS working,json_extract(f.value,'$.period') AS "
    "period FROM meta m, json_each(CASE WHEN json_valid(m.value) AND json_type(m.value)='array' "
    "THEN m.value ELSE '[]' END) f WHERE m.key=? AND f.type='object' AND "
    "COALESCE(json_extract(f.value,'$.sandbox'),0)=0 LIMIT 500";

// A member that is not text (missing, null, a number) leaves the filing out
// rather than failing the summary of every book.
const std::string* text_column(const RowMap& row, std::string_view column) {
  const auto found = row.find(column);
  if (found == row.end()) return nullptr;
  return std::get_if<std::string>(&found->second);
}

void collect_filing(const RowMap& row, std::vector<FiledKraPeriod>& filed) {
  const std::string* working = text_column(row, "working");
  const std::string* period = text_column(row, "period");
  if (working == nullptr || period == nullptr) return;
  if (period->size() != kPeriodBytes || working->size() > kMaxWorkingIdBytes) return;
  FiledKraPeriod pair{*working, *period};
  if (std::ranges::find(filed, pair) != filed.end()) return;
  filed.push_back(std::move(pair));
}

}  // namespace

core::Result<std::vector<FiledKraPeriod>> collect_filed_kra_periods(BooksContext& books) {
  std::vector<FiledKraPeriod> filed;
  const auto collect = [&filed](RowMap&& row) -> core::Result<RowFlow> {
    collect_filing(row, filed);
    return RowFlow::Continue;
  };
  TAVORO_TRY(query_each_row(books.connection, kFilingsQuery,
                            {SqlValue(std::string(kKraFilingsMetaKey))}, collect));
  return filed;
}

}  // namespace tavoro::db
