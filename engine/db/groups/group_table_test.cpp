#include "db/groups/group_table.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tavoro::db {
namespace {

core::Result<core::Json> body_a(BooksContext&, std::string_view, std::span<const core::Json>) {
  return core::Json("a");
}
core::Result<core::Json> body_b(BooksContext&, std::string_view, std::span<const core::Json>) {
  return core::Json("b");
}

TEST(MethodIndex, TheFirstRowOfANameWinsAndOnlyExactNamesMatch) {
  static constexpr GroupMethod kOwn[] = {{"alpha", body_a}, {"beta"}};
  static constexpr std::string_view kShared[] = {"alpha", "beta", "gamma"};
  static constexpr MethodRun kRuns[] = {own_rows(kOwn), shared_rows(kShared, body_b)};
  const MethodIndex index(kRuns);

  EXPECT_EQ(index.recognise("alpha"), std::optional<MethodBody>(body_a));
  EXPECT_EQ(index.recognise("beta"), std::optional<MethodBody>(nullptr))
      << "listed first without a body: not served, and no later row takes it";
  EXPECT_EQ(index.recognise("gamma"), std::optional<MethodBody>(body_b));
  for (std::string_view other : {"delta", "alph", "alphaa", "Alpha", ""}) {
    EXPECT_EQ(index.recognise(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace tavoro::db
