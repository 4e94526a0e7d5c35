// Applying one change set of 10,000 changes from another device through the
// engine entry (syncApply) on a book file: 5,000 new contacts and an update of
// each, every change merged by its stamps inside one write. The goal is under
// 3 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_books.hpp"
#include "db/entry/entry.hpp"

namespace tavoro::db {
namespace {

using core::Json;

constexpr int kContacts = 5'000;

std::string peer_stamp(std::int64_t ms, int counter) {
  char text[40];
  std::snprintf(text, sizeof text, "%015lld.%06d.zz99zz99", static_cast<long long>(ms), counter);
  return text;
}

// The set of one round: its own contact ids and stamps above every earlier
// round's, so each round applies all its changes.
Json contact_set(int round) {
  const std::int64_t ms = 1'700'000'000'000LL + round;
  Json ops = Json::array();
  for (int i = 0; i < kContacts; ++i) {
    const std::string id = "c-" + std::to_string(round) + "-" + std::to_string(i);
    ops.push_back(Json{{"txn", round * 2 + 1},
                       {"hlc", peer_stamp(ms, i)},
                       {"tbl", "contacts"},
                       {"pk", Json::array({id})},
                       {"op", "i"},
                       {"cols", Json{{"kind", "customer"},
                                     {"name", "Customer " + std::to_string(i)},
                                     {"payment_terms_days", 30},
                                     {"origin", "manual"}}}});
  }
  for (int i = 0; i < kContacts; ++i) {
    const std::string id = "c-" + std::to_string(round) + "-" + std::to_string(i);
    ops.push_back(Json{{"txn", round * 2 + 2},
                       {"hlc", peer_stamp(ms, kContacts + i)},
                       {"tbl", "contacts"},
                       {"pk", Json::array({id})},
                       {"op", "u"},
                       {"cols", Json{{"phone", "0722" + std::to_string(100000 + i)}}}});
  }
  return Json{{"ops", std::move(ops)},
              {"claims", Json::array()},
              {"cursor", static_cast<std::uint64_t>(round + 1)},
              {"resolver", 6u}};
}

void BM_SyncApplyTenThousandChanges(benchmark::State& state) {
  TempBook file;
  BooksContext books = open_or_abort(file.path());
  turn_sync_on(books);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Json set = contact_set(round++);
    state.ResumeTiming();
    const Json reply = bench_call(books, "syncApply", {std::move(set)});
    if (reply["applied"] != 2 * kContacts) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kContacts);
}
BENCHMARK(BM_SyncApplyTenThousandChanges)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tavoro::db
