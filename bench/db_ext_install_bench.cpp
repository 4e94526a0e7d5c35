// Cost of installing a package of 1 MiB through the engine entry: a manifest of
// six record types of sixty choice fields, with golden tests filling the package
// up to the largest text a request may carry, signed with a key made for the
// run. Each install goes into a fresh book (opened outside the timing), so it
// reads, checks the signature of, validates and stores the whole package every
// time. Goal: at most 1 s for one install.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "bench_books.hpp"
#include "core/sha256.hpp"
#include "db/base/request_limits.hpp"
#include "db/entry/entry.hpp"
#include "db/ext/ext.hpp"
#include "ext/manifest_hash.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Together these give 6 * 60 * 12 = 4,320 options in the manifest. bench_test needs at least one
// type, one field and two options, since it creates a kind_0 with choice_0 set to value_1.
constexpr int kRecordTypes = 6;
constexpr int kFieldsPerType = 60;
constexpr int kOptionsPerField = 12;

Json install_bench_manifest() {
  Json records = Json::array();
  for (int r = 0; r < kRecordTypes; ++r) {
    Json fields = Json::array();
    for (int f = 0; f < kFieldsPerType; ++f) {
      Json options = Json::array();
      for (int k = 0; k < kOptionsPerField; ++k)
        options.push_back(
            {{"value", "value_" + std::to_string(k)}, {"label", "Option " + std::to_string(k)}});
      fields.push_back({{"key", "choice_" + std::to_string(f)},
                        {"type", "choice"},
                        {"label", "Choice number " + std::to_string(f)},
                        {"class", "general"},
                        {"options", std::move(options)}});
    }
    records.push_back(
        {{"type", "x.fleet.kind_" + std::to_string(r)},
         {"label", {{"one", "Kind"}, {"many", "Kinds"}}},
         {"permissions", {{"view", "x.fleet.view"}, {"edit", "x.fleet.view"}}},
         {"fields", std::move(fields)},
         {"dims", {{"branch", "header"}, {"department", "none"}, {"project", "none"}}},
         {"retention", "P2Y"},
         {"display", "choice_0"}});
  }
  // The JSON library turns a braced list of pairs led by strings into an object, which builds the
  // nested maps here; Json::array marks the parts that must stay lists.
  return {{"manifest", 1},
          {"id", "x.fleet"},
          {"version", "1.0.0"},
          {"catalogue", 44},
          {"name", "Fleet"},
          {"summary", "Keep track of vehicles."},
          {"place", "Home"},
          {"permissions", Json::array({{{"id", "x.fleet.view"}, {"label", "See vehicles"}}})},
          {"roleDefaults", {{"Owner", Json::array({"*"})}}},
          {"records", std::move(records)}};
}

// The index goes into both the id and the seed, so ids stay unique and each further digit of i
// makes the text two bytes longer.
Json bench_test(std::size_t i) {
  return {
      {"id", "test_" + std::to_string(i)},
      {"book", "empty"},
      {"seed", i},
      {"asOf", "2025-01-31"},
      {"do", Json::array({{{"create", "x.fleet.kind_0"}, {"fields", {{"choice_0", "value_1"}}}}})},
      {"expect", {{"ledgerUnchanged", true}}}};
}

struct BenchKey {
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
};

// Takes the package by value, so the caller's copy stays unsigned and can be extended and signed
// again. The hash is taken before provenance is added and so does not cover it. The signature
// covers only the canonical bytes of the message, which ties in the package through that hash;
// provenance repeats the message's fields except purpose.
Json signed_bench_package(Json package, const BenchKey& key) {
  const std::string hash = ext::canonical_sha256(package).value();
  const Json message = {{"purpose", "tavoro-block/1"},
                        {"by", "bench"},
                        {"org", "bench"},
                        {"catalogue", 44},
                        {"engine", "1.0"},
                        {"sha256", hash},
                        {"expires", "2099-12-31"}};
  const std::string bytes = ext::canonical_json(message).value();
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       key.secret_key.data());
  package["provenance"] = {{"by", "bench"},          {"org", "bench"},
                           {"catalogue", 44},        {"engine", "1.0"},
                           {"sha256", hash},         {"signature", core::to_hex_lower(signature)},
                           {"expires", "2099-12-31"}};
  return package;
}

// The package with as many tests as keep its text within a request's text.
std::string largest_package_text(const BenchKey& key) {
  Json package = {{"format", 1},
                  {"manifest", install_bench_manifest()},
                  {"tests", Json::array()},
                  {"docs", Json::object()}};
  std::string text = signed_bench_package(package, key).dump();
  // Measured on test 0, the shortest one, plus a comma, so this is a low estimate: test_5000 is
  // six bytes longer than test_0.
  const std::size_t per_test = bench_test(0).dump().size() + 1;
  // Tests are added 64 at a time because every check of the size hashes, signs and dumps the whole
  // package again. The loop ends when the room left is no more than 64 such estimates.
  while (text.size() + per_test * 64 < kMaxTextBytes) {
    for (int i = 0; i < 64; ++i) package["tests"].push_back(bench_test(package["tests"].size()));
    text = signed_bench_package(package, key).dump();
  }
  // The low estimate can let the last batch run past the limit; tests are then taken off the end
  // one by one, signing again each time because the hash changes.
  while (text.size() > kMaxTextBytes) {
    package["tests"].erase(package["tests"].size() - 1);
    text = signed_bench_package(package, key).dump();
  }
  return text;
}

void BM_InstallLargestPackage(benchmark::State& state) {
  // Must come before the key pair is made. A result of 1 means the library was already
  // initialised, so only a negative one is a failure.
  if (sodium_init() < 0) std::abort();
  BenchKey key;
  crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
  const std::string text = largest_package_text(key);
  for (auto _ : state) {
    state.PauseTiming();
    {
      TempBook file;
      BooksContext books = open_or_abort(file.path());
      // The package is signed with a key made in this run, so each new book has to be told of its
      // public half before the install.
      set_package_trust(books,
                        {.maker_keys = {key.public_key}, .factory_keys = {}, .factory_org = {}});
      exec_or_abort(books,
                    "INSERT INTO modules(id,enabled,changed_at) VALUES('approvals',1,"
                    "'2024-01-01T00:00:00Z'),('extensions',1,'2024-01-01T00:00:00Z')");
      state.ResumeTiming();
      benchmark::DoNotOptimize(bench_call(books, "extInstall", {Json(text), nullptr}));
      // Stops the clock before the block ends, so closing the book and removing its file are not
      // counted. The book is declared after the file and therefore goes first.
      state.PauseTiming();
    }
    // The next pass begins with PauseTiming, which expects a running timer.
    state.ResumeTiming();
  }
  state.counters["package_bytes"] = static_cast<double>(text.size());
}
// A fixed count keeps the framework from adding passes to fill its minimum time, which would count
// only the timed installs while each pass also pays for a new book.
BENCHMARK(BM_InstallLargestPackage)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tavoro::db
