// A list of 100,000 extension records on a book file: the first page a screen
// opens with (goal: at most 50 ms), the same page narrowed by an indexed detail
// that many or few records hold and by a stage few records are in, a page deep
// in the list reached by its cursor, a new record (goal: at most 3 ms), the
// list's report (goal: at most 300 ms) and the records linked to one customer.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ext_bench_book.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kTripsManifest = R"({
  "manifest": 1, "id": "x.fleet", "version": "1.0.0", "catalogue": 44,
  "name": "Fleet", "summary": "Vehicles and their trips.", "place": "Stock",
  "permissions": [{"id": "x.fleet.view", "label": "See trips"},
                  {"id": "x.fleet.edit", "label": "Record trips"}],
  "records": [
    {"type": "x.fleet.trip", "label": {"one": "Trip", "many": "Trips"},
     "numbering": {"prefix": "TRP"},
     "permissions": {"view": "x.fleet.view", "edit": "x.fleet.edit"},
     "fields": [
       {"key": "destination", "type": "text", "index": true},
       {"key": "cost", "type": "money", "index": true},
       {"key": "kind", "type": "choice", "index": true,
        "options": [{"value": "local", "label": "Town"}, {"value": "near", "label": "Near"},
                    {"value": "long", "label": "Long haul"}]},
       {"key": "customer", "type": "link", "to": "contacts.customer"}],
     "states": {"initial": "draft", "list": ["draft", "done"],
                "transitions": [{"from": "draft", "action": "close", "to": "done"}]},
     "display": "destination"}],
  "reports": [{"id": "cost_by_kind", "label": "Trip costs by kind", "record": "x.fleet.trip",
               "measure": {"op": "sum", "field": "cost"}, "groupBy": ["kind"]},
              {"id": "by_state", "label": "Trips by stage", "record": "x.fleet.trip",
               "measure": {"op": "count"}, "groupBy": ["state"]},
              {"id": "monthly", "label": "Trip costs by kind and month", "record": "x.fleet.trip",
               "measure": {"op": "sum", "field": "cost"}, "groupBy": ["kind"],
               "byMonth": "created_at"}]
})";

// 100,000 trips, four to a minute so pages end between records of one time,
// with their derived rows and index as the record store keeps them.
constexpr std::string_view kTripsSql = R"(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)
INSERT INTO xr_records(id,ext_id,type,number,input_json,created_by_id,created_by_name,created_at)
SELECT printf('trip-%06d', i), 'x.fleet', 'x.fleet.trip', printf('TRP-%06d', i),
       json_object('destination', 'Place ' || (i % 500), 'cost', (i % 1000) * 100,
                   'kind', CASE i % 3 WHEN 0 THEN 'local' WHEN 1 THEN 'near' ELSE 'long' END),
       'device-owner', 'Owner',
       strftime('%Y-%m-%dT%H:%M:%fZ', '2024-01-01', '+' || (i / 4) || ' minutes')
FROM n;
INSERT INTO xr_derived(record_id,state,data_json,updated_at)
  SELECT id, CASE WHEN rowid % 1000 = 0 THEN 'done' ELSE 'draft' END, '{}', created_at
  FROM xr_records;
INSERT INTO xr_links(record_id,field,target_kind,target_id)
  SELECT id, 'customer', 'contacts.customer', 'c-' || (rowid % 50) FROM xr_records;
INSERT INTO xr_index(record_id,field,v_text,v_num)
  SELECT id, 'destination', lower(json_extract(input_json,'$.destination')), NULL FROM xr_records;
INSERT INTO xr_index(record_id,field,v_text,v_num)
  SELECT id, 'cost', NULL, json_extract(input_json,'$.cost') FROM xr_records;
INSERT INTO xr_index(record_id,field,v_text,v_num)
  SELECT id, 'kind', json_extract(input_json,'$.kind'), NULL FROM xr_records;
)";

ExtBenchBook& trips_book() {
  static ExtBenchBook book(kTripsManifest, kTripsSql);
  return book;
}

void list_loop(benchmark::State& state, core::Json query) {
  ExtBenchBook& book = trips_book();
  for (auto _ : state) {
    core::Json page = bench_call(book.books, "xrList", {query});
    benchmark::DoNotOptimize(page);
  }
}

void BM_XrListFirstPage(benchmark::State& state) {
  list_loop(state, {{"type", "x.fleet.trip"}});
}
BENCHMARK(BM_XrListFirstPage)->Unit(benchmark::kMillisecond);

// One record in three holds the kind.
void BM_XrListFirstPageOfOneKind(benchmark::State& state) {
  list_loop(state, {{"type", "x.fleet.trip"},
                    {"filters", {{{"field", "kind"}, {"op", "eq"}, {"value", "long"}}}}});
}
BENCHMARK(BM_XrListFirstPageOfOneKind)->Unit(benchmark::kMillisecond);

// One destination in 500: 200 records, met once in 500 read in the list's order.
void BM_XrListFirstPageOfOneDestination(benchmark::State& state) {
  list_loop(state, {{"type", "x.fleet.trip"},
                    {"filters", {{{"field", "destination"}, {"op", "eq"}, {"value", "place 7"}}}}});
}
BENCHMARK(BM_XrListFirstPageOfOneDestination)->Unit(benchmark::kMillisecond);

// One record in 1,000 is done.
void BM_XrListFirstPageOfOneStage(benchmark::State& state) {
  list_loop(state, {{"type", "x.fleet.trip"},
                    {"filters", {{{"field", "state"}, {"op", "eq"}, {"value", "done"}}}}});
}
BENCHMARK(BM_XrListFirstPageOfOneStage)->Unit(benchmark::kMillisecond);

// Half way down the list: a cursor costs what the first page costs.
void BM_XrListPageByCursor(benchmark::State& state) {
  ExtBenchBook& book = trips_book();
  const core::Json middle =
      bench_call(book.books, "xrList",
                 {{{"type", "x.fleet.trip"},
                   {"filters", {{{"field", "cost"}, {"op", "eq"}, {"value", "500.00"}}}},
                   {"limit", 100}}});
  const core::Json rows = middle["rows"];
  const core::Json& half = rows[rows.size() / 2];
  list_loop(state, {{"type", "x.fleet.trip"},
                    {"cursor",
                     half["createdAt"].get<std::string>() + "|" + half["id"].get<std::string>()}});
}
BENCHMARK(BM_XrListPageByCursor)->Unit(benchmark::kMillisecond);

// A numbered trip added to the 100,000.
void BM_XrCreateOnALongList(benchmark::State& state) {
  ExtBenchBook& book = trips_book();
  int next = 0;
  for (auto _ : state) {
    const core::Json created = bench_call(
        book.books, "xrCreate",
        {{{"id", "new-" + std::to_string(next++)},
          {"type", "x.fleet.trip"},
          {"fields", {{"destination", "Naivasha"}, {"cost", "40.00"}, {"kind", "near"}}}}});
    if (!created["number"].is_string()) std::abort();
    benchmark::DoNotOptimize(created);
  }
}
BENCHMARK(BM_XrCreateOnALongList)->Unit(benchmark::kMillisecond);

void report_loop(benchmark::State& state, core::Json input, std::size_t rows = 3) {
  ExtBenchBook& book = trips_book();
  for (auto _ : state) {
    core::Json report = bench_call(book.books, "xrReport", {input});
    if (report["rows"].size() != rows) std::abort();
    benchmark::DoNotOptimize(report);
  }
}

void BM_XrReportOfTheList(benchmark::State& state) {
  report_loop(state, {{"ext", "x.fleet"}, {"report", "cost_by_kind"}});
}
BENCHMARK(BM_XrReportOfTheList)->Unit(benchmark::kMillisecond);

// The count of the trips in each of their two stages.
void BM_XrReportOfTheListByState(benchmark::State& state) {
  report_loop(state, {{"ext", "x.fleet"}, {"report", "by_state"}}, 2);
}
BENCHMARK(BM_XrReportOfTheListByState)->Unit(benchmark::kMillisecond);

// By the month of the trips' own days.
void BM_XrReportOfTheListByMonth(benchmark::State& state) {
  report_loop(
      state,
      {{"ext", "x.fleet"}, {"report", "monthly"}, {"from", "2024-01-01"}, {"to", "2024-01-31"}});
}
BENCHMARK(BM_XrReportOfTheListByMonth)->Unit(benchmark::kMillisecond);

// 2,000 trips link to the one customer: the most an answer holds.
void BM_XrLinkedToOneCustomer(benchmark::State& state) {
  ExtBenchBook& book = trips_book();
  for (auto _ : state) {
    core::Json linked = bench_call(book.books, "xrLinked", {"contacts.customer", "c-7"});
    if (linked.size() != 2000) std::abort();
    benchmark::DoNotOptimize(linked);
  }
}
BENCHMARK(BM_XrLinkedToOneCustomer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
