// Cost of sealing a journal entry: building its JSON, the canonical text and the
// SHA-256 digest, for a small entry and a large one.
#include <benchmark/benchmark.h>

#include <string>

#include "core/journal.hpp"

namespace tavoro::core {
namespace {

// Amounts come in cancelling pairs, so an even line_count gives a balanced draft and an odd one
// leaves the last debit unmatched.
JournalDraft draft_of(int line_count) {
  JournalDraft draft;
  draft.date = "2024-07-01";
  draft.memo = "Monthly payroll";
  draft.source = EntrySource::Payroll;
  draft.source_ref = "PR-2024-07";
  for (int i = 0; i < line_count; ++i) {
    JournalLine line;
    line.account_id = "acc-" + std::to_string(i % 40);
    line.amount = (i % 2 == 0 ? 1 : -1) * (125'000 + i / 2);
    line.memo = "Employee " + std::to_string(i / 2);
    line.contact_id = "emp-" + std::to_string(i / 2);
    line.dims.branch = "nbo";
    line.dims.department = "ops";
    draft.lines.push_back(std::move(line));
  }
  return draft;
}

SealMetadata bench_meta() {
  SealMetadata meta;
  meta.id = "3f1c2a90-8d4b-4e6f-9a71-0c5b2d7e8f10";
  meta.seq = 4'812;
  // Sixty-four characters is the length of a SHA-256 digest in hex, so the hashed text is as long
  // as with a real previous hash.
  meta.prev_hash = std::string(64, 'a');
  meta.claim_id = "claim-77";
  meta.created_at = "2024-07-01T09:30:00.000Z";
  meta.created_by_id = "u-1";
  meta.created_by_name = "Amina";
  return meta;
}

void BM_JournalEntryHash(benchmark::State& state) {
  // Draft and metadata are built once, outside the loop, so only the sealing is timed.
  const JournalDraft draft = draft_of(static_cast<int>(state.range(0)));
  const SealMetadata meta = bench_meta();
  for (auto _ : state) {
    auto hash = journal_entry_hash(draft, meta);
    benchmark::DoNotOptimize(hash);
  }
  // Items are journal lines, not entries, which makes the rates of the two sizes comparable per
  // line.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JournalEntryHash)->Arg(10)->Arg(1'000);

}  // namespace
}  // namespace tavoro::core
