/*
 * Compares the exact JSON text of serialize_dims, so key order counts as well as content.
 */
#include "core/dims.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tavoro::core {
namespace {

TEST(Dims, WritesOnlyPresentKeysInOrder) {
  EXPECT_EQ(serialize_dims(Dims{}).dump(), "{}");
  EXPECT_EQ(serialize_dims(Dims{std::nullopt, std::nullopt, "P1"}).dump(), R"({"project":"P1"})");
  EXPECT_EQ(serialize_dims(Dims{"B", "D", "P"}).dump(),
            R"({"branch":"B","department":"D","project":"P"})");
  // An empty string is a present value, unlike nullopt, so its key stays.
  EXPECT_EQ(serialize_dims(Dims{"", std::nullopt, std::nullopt}).dump(), R"({"branch":""})");
}

}  // namespace
}  // namespace tavoro::core
