// Costs of the engine entry on a book file opened as the books host opens it (WAL,
// synchronous=NORMAL, the host's clock and ids): a trivial read and a small write
// through dispatch, opening an existing book with every check, and deriving the
// built-in schema proof that the first open in a process pays for once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bench_books.hpp"
#include "db/base/book_open.hpp"
#include "db/base/books_file.hpp"
#include "db/base/books_schema.hpp"
#include "db/base/testing/fixed_host.hpp"
#include "db/entry/entry.hpp"
#include "host_services.hpp"

namespace tavoro::db {
namespace {

using core::Json;

Json call_or_abort(BooksContext& books, std::string_view method, std::span<const Json> args) {
  auto reply = dispatch(books, method, args);
  if (!reply) std::abort();
  return std::move(*reply);
}

void get_meta_loop(benchmark::State& state, BooksContext& books) {
  const std::array<Json, 2> set{Json("checklist.firstInvoice"), Json("done")};
  call_or_abort(books, "setMeta", set);
  const std::array<Json, 1> get{Json("checklist.firstInvoice")};
  for (auto _ : state) {
    Json reply = call_or_abort(books, "getMeta", get);
    benchmark::DoNotOptimize(reply);
  }
}

void BM_GetMetaThroughDispatch(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  get_meta_loop(state, books);
}
BENCHMARK(BM_GetMetaThroughDispatch);

// The same read on a book in memory: the engine's own share, without the file
// locks SQLite takes and drops around every read transaction of a WAL file.
void BM_GetMetaThroughDispatchInMemory(benchmark::State& state) {
  auto books = test_support::open_memory_test_books(std::make_shared<test_support::FixedHost>());
  if (!books) std::abort();
  get_meta_loop(state, *books);
}
BENCHMARK(BM_GetMetaThroughDispatchInMemory);

void BM_SetMetaThroughDispatch(benchmark::State& state) {
  TempBook book;
  BooksContext books = open_or_abort(book.path());
  std::int64_t written = 0;
  for (auto _ : state) {
    const std::array<Json, 2> args{Json("checklist.count"), Json(std::to_string(++written))};
    Json reply = call_or_abort(books, "setMeta", args);
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}
// Throughput in wall time: the checkpoints' waits for the disk are part of it.
BENCHMARK(BM_SetMetaThroughDispatch)->UseRealTime();

void BM_OpenExistingBook(benchmark::State& state) {
  TempBook book;
  // Made, and the process's schema proof derived, before the timing starts.
  open_or_abort(book.path());
  for (auto _ : state) {
    BooksContext books = open_or_abort(book.path());
    benchmark::DoNotOptimize(books.connection.handle());
  }
}
BENCHMARK(BM_OpenExistingBook)->Unit(benchmark::kMillisecond);

void BM_DeriveSchemaProof(benchmark::State& state) {
  for (auto _ : state) {
    auto scratch = Connection::open_memory();
    if (!scratch || !create_books_schema(*scratch, books_schema_text())) std::abort();
    auto proof = read_schema_proof(*scratch);
    if (!proof) std::abort();
    benchmark::DoNotOptimize(proof->fingerprint);
  }
}
BENCHMARK(BM_DeriveSchemaProof)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavoro::db
