// A member's first assistant read of a busy book: `aiExecute listEntries
// {"limit":200}` while names are not shared, on books of 2,000, 5,000 and
// 20,000 contacts, each already shown to the person under a stored alias but
// the 200 the page's memos name, whose aliases the read makes and stores. Each
// round forgets those 200 again, so every round is a first read. A new alias
// costs its own look-up and insert, never a read of every alias the person
// holds: the read stays flat as the contacts grow. Goal: every assistant read
// within a second on the big books.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench_books.hpp"
#include "core/journal.hpp"
#include "db/ai/actor.hpp"
#include "db/ai/aliases.hpp"

namespace tavoro::db {
namespace {

constexpr std::int64_t kNamedOnThePage = 200;

// A name of two words made of syllables, different for every `n`.
std::string contact_name(std::int64_t n) {
  static constexpr std::array<std::string_view, 16> kSyllables = {
      "ka", "ma", "ni", "ro", "wa", "ju", "ti", "se",
      "ba", "ku", "ri", "na", "mo", "le", "gi", "tu"};
  std::string first;
  std::string second;
  std::int64_t rest = n;
  for (int i = 0; i < 3; ++i) {
    first += kSyllables[static_cast<std::size_t>(rest % 16)];
    rest /= 16;
  }
  for (int i = 0; i < 3; ++i) {
    second += kSyllables[static_cast<std::size_t>(rest % 16)];
    rest /= 16;
  }
  first[0] = static_cast<char>(first[0] - 'a' + 'A');
  second[0] = static_cast<char>(second[0] - 'a' + 'A');
  return first + " " + second + " Traders";
}

class FirstReadBook {
 public:
  explicit FirstReadBook(std::int64_t contacts) {
    {
      BooksContext filling = open_or_abort(book_.path());
      set_up_stock_company(filling);
      exec_or_abort(filling,
                    "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES('ai',1,"
                    "'2025-12-31T00:00:00.000Z')");
      exec_or_abort(filling, "BEGIN");
      for (std::int64_t i = 0; i < contacts; i += 500) {
        std::string sql = "INSERT INTO contacts(id,kind,name) VALUES";
        for (std::int64_t n = i; n < std::min(contacts, i + 500); ++n) {
          sql += (n == i ? "('c-" : ",('c-") + std::to_string(n) + "','supplier','" +
                 contact_name(n) + "')";
        }
        exec_or_abort(filling, sql);
      }
      exec_or_abort(filling, "COMMIT");
      const std::array<std::string, 2> accounts{bench_account(filling, "5000"),
                                                bench_account(filling, "1020")};
      std::int64_t made = 0;
      append_sealed_entries(filling, [&]() -> std::optional<core::JournalDraft> {
        if (made == kNamedOnThePage) return std::nullopt;
        core::JournalDraft draft;
        draft.date = "2024-07-01";
        draft.memo = "Paid " + contact_name(contacts - 1 - made) + " for stock";
        for (std::size_t i = 0; i < accounts.size(); ++i) {
          core::JournalLine& line = draft.lines.emplace_back();
          line.account_id = accounts[i];
          line.amount = i == 0 ? 1'000 + made : -(1'000 + made);
        }
        ++made;
        return draft;
      });
    }
    books_.emplace(open_or_abort(book_.path()));
    // Every contact shown to the person before, under the alias it was given.
    const auto user = ai_actor_id(*books_);
    if (!user) std::abort();
    std::vector<AiAlias> shown;
    for (std::int64_t n = 0; n < contacts; ++n) {
      const std::string id = "c-" + std::to_string(n);
      shown.push_back({"contact", id, generated_alias(*user, "contact", id)});
    }
    for (std::size_t at = 0; at < shown.size(); at += kAiAliasSaveLimit) {
      const std::size_t count = std::min(kAiAliasSaveLimit, shown.size() - at);
      if (!save_ai_aliases(*books_, std::span(shown).subspan(at, count))) std::abort();
    }
    first_named_ = contacts - kNamedOnThePage;
  }
  BooksContext& books() { return *books_; }

  // The page's 200 contacts not yet shown.
  void forget_named() {
    exec_or_abort(*books_,
                  "DELETE FROM ai_aliases WHERE kind='contact' AND "
                  "CAST(substr(real_id,3) AS INTEGER)>=" +
                      std::to_string(first_named_));
  }

 private:
  TempBook book_;
  std::optional<BooksContext> books_;
  std::int64_t first_named_ = 0;
};

// The same read once every contact it names has its alias: what a first read
// adds is the storing of the new ones.
void BM_WarmAssistantRead(benchmark::State& state) {
  FirstReadBook book(state.range(0));
  const std::vector<core::Json> args{core::Json("listEntries"),
                                     core::Json::array({core::Json{{"limit", 200}}}), nullptr};
  for (auto _ : state) {
    const auto reply = dispatch(book.books(), "aiExecute", args);
    if (!reply) {
      state.SkipWithError(reply.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(reply->dump().size());
  }
}

void BM_FirstAssistantRead(benchmark::State& state) {
  FirstReadBook book(state.range(0));
  const std::vector<core::Json> args{core::Json("listEntries"),
                                     core::Json::array({core::Json{{"limit", 200}}}), nullptr};
  std::size_t aliased = 0;
  for (auto _ : state) {
    state.PauseTiming();
    book.forget_named();
    state.ResumeTiming();
    const auto reply = dispatch(book.books(), "aiExecute", args);
    if (!reply) {
      state.SkipWithError(reply.error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(reply->dump().size());
    state.PauseTiming();
    const auto held = query_scalar(book.books().connection, "SELECT count(*) FROM ai_aliases");
    aliased = held && std::holds_alternative<std::int64_t>(*held)
                  ? static_cast<std::size_t>(std::get<std::int64_t>(*held))
                  : 0;
    state.ResumeTiming();
  }
  // Every contact the page names was given its alias by the read.
  if (aliased != static_cast<std::size_t>(state.range(0))) {
    state.SkipWithError("the read left contacts it names without an alias");
  }
}

BENCHMARK(BM_WarmAssistantRead)
    ->ArgName("contacts")
    ->Arg(2'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK(BM_FirstAssistantRead)
    ->ArgName("contacts")
    ->Arg(2'000)
    ->Arg(5'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace tavoro::db
