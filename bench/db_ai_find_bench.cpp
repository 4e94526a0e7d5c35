// The assistant's list read (aiFind) over a book of 20,000 invoices, as the
// assistant's tool loop calls it through the engine's entry: the first page of
// the plain list, a page into a filtered, searched and amount-sorted one, and
// pages 10,000 rows deep into the list by date and by name, each read with the
// cursor the pages before it gave, with its count, its scope and every row
// through the read projection. Goal: 50 ms or less per call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>

#include "bench_books.hpp"

namespace tavoro::db {
namespace {

// Ten customers; totals, dates and statuses vary so every filter keeps a share.
constexpr std::string_view kTwentyThousandInvoices = R"(
  INSERT INTO contacts(id,kind,name)
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<9)
    SELECT 'c-'||i,'customer','Customer '||i FROM n;
  INSERT INTO invoices(id,number,contact_id,customer_name,issue_date,due_date,status,lines_json,
                       subtotal,tax,total,notes)
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<19999)
    SELECT printf('i-%05d',i),printf('INV-%05d',i),'c-'||(i%10),'Customer '||(i%10),
           date('2024-01-01','+'||(i%700)||' days'),date('2024-01-01','+'||(i%700+30)||' days'),
           CASE WHEN i%7=0 THEN 'void' ELSE 'draft' END,'[]',1000+(i*37)%500000,0,
           1000+(i*37)%500000,CASE WHEN i%3=0 THEN 'Delivery to site '||i END FROM n;
)";

class FindBook {
 public:
  FindBook() {
    {
      BooksContext filling = open_or_abort(book_.path());
      set_up_stock_company(filling);
      exec_or_abort(filling, kTwentyThousandInvoices);
    }
    books_.emplace(open_or_abort(book_.path()));
  }
  BooksContext& books() { return *books_; }

 private:
  TempBook book_;
  std::optional<BooksContext> books_;
};

core::Json find_or_abort(BooksContext& books, const core::Json& query) {
  const core::Json args[] = {query};
  auto found = dispatch(books, "aiFind", args);
  if (!found) {
    std::fprintf(stderr, "aiFind: %s\n", found.error().message.c_str());
    std::abort();
  }
  return std::move(*found);
}

// The query with the cursor of the page that starts `rows` rows in, as the
// pages before it give it, 200 rows at a time.
core::Json query_at(BooksContext& books, std::string_view text, int rows) {
  core::Json query = core::parse_json(text);
  core::Json& filter = query["filter"];
  const core::Json limit = filter.contains("limit") ? filter["limit"] : core::Json(nullptr);
  filter["limit"] = 200;
  for (int read = 0; read < rows; read += 200) {
    const core::Json cursor = find_or_abort(books, query).at("next_cursor");
    if (!cursor.is_string()) std::abort();
    filter["cursor"] = cursor;
  }
  filter["limit"] = limit;
  return query;
}

void run_find(benchmark::State& state, std::string_view query, int rows_before = 0) {
  FindBook book;
  const core::Json args[] = {query_at(book.books(), query, rows_before)};
  for (auto _ : state) {
    auto found = dispatch(book.books(), "aiFind", args);
    if (!found) {
      state.SkipWithError(found.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(found->at("rows").size());
  }
}

void BM_FindFirstPageOfTwentyThousandInvoices(benchmark::State& state) {
  run_find(state, R"({"entity":"invoices","period":{"preset":"all_time"}})");
}
BENCHMARK(BM_FindFirstPageOfTwentyThousandInvoices)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FindFilteredSortedPageOfTwentyThousandInvoices(benchmark::State& state) {
  run_find(state,
           R"({"entity":"invoices","period":{"from":"2024-03-01","to":"2025-06-30"},
    "filter":{"status":["draft"],"contactIds":["c-1","c-3","c-5"],"text":"site","min":"50",
              "sort":{"by":"amount","descending":true},"limit":100}})",
           200);
}
BENCHMARK(BM_FindFilteredSortedPageOfTwentyThousandInvoices)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_FindPageTenThousandDeepByDate(benchmark::State& state) {
  run_find(state,
           R"({"entity":"invoices","period":{"preset":"all_time"},
    "filter":{"sort":{"by":"date","descending":true}}})",
           10'000);
}
BENCHMARK(BM_FindPageTenThousandDeepByDate)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FindPageTenThousandDeepByName(benchmark::State& state) {
  run_find(state,
           R"({"entity":"invoices","period":{"preset":"all_time"},
    "filter":{"sort":{"by":"name","descending":false}}})",
           10'000);
}
BENCHMARK(BM_FindPageTenThousandDeepByName)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
