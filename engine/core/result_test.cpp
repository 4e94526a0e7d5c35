#include "core/result.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/error.hpp"

namespace tavoro::core {
namespace {

// Counts the live instances, so a test sees whatever an early return left
// behind (the sanitizer build's leak check sees the heap text too).
struct Tracked {
  static inline int alive = 0;
  std::string text;

  explicit Tracked(std::string value) : text(std::move(value)) { ++alive; }
  Tracked(const Tracked& other) : text(other.text) { ++alive; }
  Tracked(Tracked&& other) noexcept : text(std::move(other.text)) { ++alive; }
  Tracked& operator=(const Tracked&) = default;
  Tracked& operator=(Tracked&&) = default;
  ~Tracked() { --alive; }
};

struct Pair {
  Tracked first;
  Tracked second;
};

// Long enough to live on the heap, so a lost one is a leak.
const std::string kLongText(64, 'x');

Result<Tracked> made(bool fails) {
  if (fails) return std::unexpected(invalid_input("refused"));
  return Tracked(kLongText);
}

// The shape every use takes: each part bound to a name before the whole is
// built, so an early return destroys what was already made.
Result<Pair> pair_of(bool first_fails, bool second_fails) {
  Tracked first = TAVORO_TRY(made(first_fails));
  Tracked second = TAVORO_TRY(made(second_fails));
  return Pair{std::move(first), std::move(second)};
}

Status checked(bool fails) {
  if (fails) return std::unexpected(invalid_input("refused"));
  return {};
}

Result<int> steps_taken(bool first_fails, bool second_fails) {
  int steps = 0;
  TAVORO_TRY(checked(first_fails));
  ++steps;
  TAVORO_TRY(checked(second_fails));
  ++steps;
  return steps;
}

TEST(Try, YieldsTheValueOrReturnsTheErrorLeavingNothingBehind) {
  struct Case {
    bool first_fails;
    bool second_fails;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    {
      const Result<Pair> pair = pair_of(c.first_fails, c.second_fails);
      if (c.first_fails || c.second_fails) {
        ASSERT_FALSE(pair);
        EXPECT_EQ(pair.error(), invalid_input("refused"));
      } else {
        ASSERT_TRUE(pair);
        EXPECT_EQ(pair->first.text, kLongText);
        EXPECT_EQ(pair->second.text, kLongText);
      }
    }
    EXPECT_EQ(Tracked::alive, 0) << c.first_fails << c.second_fails;
  }
}

TEST(Try, AStatusStopsAtTheFirstFailure) {
  EXPECT_EQ(steps_taken(false, false), 2);
  EXPECT_EQ(steps_taken(true, false), Result<int>(std::unexpected(invalid_input("refused"))));
  EXPECT_EQ(steps_taken(false, true), Result<int>(std::unexpected(invalid_input("refused"))));
}

}  // namespace
}  // namespace tavoro::core
