// Reading back a stored assistant change of about a mebibyte of compact text
// (the request the assistant sent, its plan with steps, checks and undo
// entries), as loading a change for its apply, undo or activity row does, and
// writing it again.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "changes/change_operation.hpp"
#include "changes/proposal_records.hpp"
#include "changes/testing/plan_fixture.hpp"

namespace tavoro::changes {
namespace {

constexpr std::size_t kTargetBytes = std::size_t{1} << 20;

// The fixture plan, its steps, checks and undo entries repeated until the text
// reaches a mebibyte, under a request of 50 categorisations.
std::string mebibyte_change_text() {
  const ChangeOperation categorise =
      deserialize_change_operation(
          R"({"op":"categorise","transactionIds":["t1","t2","t3"],"categoryId":"acc-7",)"
          R"("alsoCreateRule":{"match":"POWER CO*"}})")
          .value();
  StoredChange stored;
  stored.request.call_id = "call-1";
  stored.request.title = "Categorise the power bills";
  stored.request.operations.assign(50, categorise);
  stored.request.typed_messages = {"Put every power payment under electricity"};
  const Plan unit = testing::fixture_plan();
  stored.plan = unit;
  std::string text;
  while (text.size() < kTargetBytes) {
    stored.plan.steps.insert(stored.plan.steps.end(), unit.steps.begin(), unit.steps.end());
    stored.plan.expected.insert(stored.plan.expected.end(), unit.expected.begin(),
                                unit.expected.end());
    stored.plan.pre.insert(stored.plan.pre.end(), unit.pre.begin(), unit.pre.end());
    stored.plan.undo.insert(stored.plan.undo.end(), unit.undo.begin(), unit.undo.end());
    text.clear();
    write_stored_change_json(text, stored);
  }
  return text;
}

void BM_ReadStoredChange(benchmark::State& state) {
  const std::string text = mebibyte_change_text();
  for (auto _ : state) {
    auto read = read_stored_change(text);
    if (!read) state.SkipWithError("the change text does not read");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadStoredChange)->Unit(benchmark::kMillisecond);

void BM_WriteStoredChange(benchmark::State& state) {
  const StoredChange stored = read_stored_change(mebibyte_change_text()).value();
  for (auto _ : state) {
    std::string text;
    write_stored_change_json(text, stored);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WriteStoredChange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::changes
