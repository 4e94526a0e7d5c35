// Cost of a workflow condition over many records: one compiled expression
// (a status test, money times a rate rounded and compared with a limit, and
// a days-since test) evaluated against 10,000 records. Goal: at most 50 ms for
// the 10,000.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ext/expr/expr_decimal.hpp"
#include "ext/expr/expr_eval.hpp"

namespace tavoro::ext {
namespace {

// Compiles one condition, then evaluates it against prebuilt records through an environment that
// answers the expression's references. The environment holds a pointer to the current record, so
// the loop must set it before each evaluation. Compiling and building the records happen before
// timing starts.
constexpr int kRecordCount = 10'000;

struct BenchRecord {
  ExprValue total;
  ExprValue status;
  ExprValue due;
};

class BenchRecordEnvironment : public ExprEnvironment {
 public:
  BenchRecordEnvironment()
      : rate_(ExprValue::of_number(*decimal_from_text("0.16"))),
        limit_(ExprValue::of_number(*decimal_from_text("500.00"))) {}

  // Keeps the pointer without owning the record, which must outlive the evaluations that follow.
  // References to record fields read through it, so it has to be set first.
  void set_record(const BenchRecord* record) { record_ = record; }

  core::Result<ExprValue> reference(const ExprReference& reference) const override {
    if (reference.parts.size() != 2) return ExprValue::null();
    const std::string& name = reference.parts[1];
    // Any parameter other than rate yields the limit, which is enough for a condition that names
    // only these two.
    if (reference.parts[0] == "param") return name == "rate" ? rate_ : limit_;
    if (name == "total") return record_->total;
    if (name == "status") return record_->status;
    if (name == "due") return record_->due;
    return ExprValue::null();
  }
  core::Result<ExprValue> lookup(std::string_view, std::string_view) const override {
    return ExprValue::null();
  }
  // A fixed day keeps the outcome of the days test the same whenever the benchmark is run.
  std::string today() const override { return "2027-01-01"; }

 private:
  ExprValue rate_;
  ExprValue limit_;
  const BenchRecord* record_ = nullptr;
};

std::vector<BenchRecord> bench_records() {
  std::vector<BenchRecord> records;
  records.reserve(kRecordCount);
  for (int i = 0; i < kRecordCount; ++i) {
    // Spreads totals from 1,000.00 to 9,999.99. With the rate of 0.16 the limit of 500.00 is
    // crossed at 3,125.00, so records fall on both sides of it.
    const int cents = 100'000 + (i * 7'919) % 900'000;
    const int day = 1 + i % 28;
    records.push_back(BenchRecord{
        ExprValue::of_number(ExactDecimal{cents, 2}),
        ExprValue::of_text(i % 3 == 0 ? "closed" : "open"),
        ExprValue::of_date("2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day)),
    });
  }
  return records;
}

void BM_ConditionOverRecords(benchmark::State& state) {
  // Record 100 passes all three tests: it is open, its total of 8,919.00 gives 1,427.04, and it
  // fell due on 17 December, 15 days before the fixed day. Every third record is closed and fails
  // the first test. Due dates lie 4 to 31 days back, so the limit of 30 also splits the data.
  const core::Json condition = core::parse_json(R"({"all": [
      {"in": ["$record.status", ["open", "sent"]]},
      {"gt": [{"round": {"mul": ["$record.total", "$param.rate"]}}, "$param.limit"]},
      {"lt": [{"daysBetween": ["$record.due", {"today": null}]}, "30"]}]})");
  const auto compiled = CompiledExpression::compile(condition);
  if (!compiled) std::abort();
  const std::vector<BenchRecord> records = bench_records();
  BenchRecordEnvironment environment;
  for (auto _ : state) {
    int passing = 0;
    for (const BenchRecord& record : records) {
      environment.set_record(&record);
      const auto value = compiled->evaluate(environment);
      // An evaluation that returns an error is counted as not passing and does not stop the run.
      if (value && value->boolean) ++passing;
    }
    benchmark::DoNotOptimize(passing);
  }
  state.SetItemsProcessed(state.iterations() * kRecordCount);
}
BENCHMARK(BM_ConditionOverRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::ext
