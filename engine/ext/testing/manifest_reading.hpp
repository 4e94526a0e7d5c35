// Reading a manifest value both ways in tests: from its text, and from the
// text's value tree, which the readers must take alike but for keys given twice.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "core/compact_text.hpp"
#include "core/json_text.hpp"
#include "ext/manifest_shape.hpp"

namespace tavoro::ext::testing {

// The error's sentence without its place in the text.
inline std::string unplaced(ReadError error) {
  error.line = 0;
  error.column = 0;
  return describe(error);
}

template <class Kind>
ReadResult<typename Kind::Value> read_tree_of(std::string_view text) {
  auto tree = core::read_value_tree(text);
  if (!tree) return std::unexpected(std::move(tree).error());
  return read_value_as<Kind>(*tree);
}

struct Refusal {
  std::string text;
  std::string message;
};

// Both readers refuse each text with the same sentence.
template <class Kind>
void expect_refused(std::span<const Refusal> refusals) {
  for (const Refusal& refusal : refusals) {
    const auto from_text = read_text_as<Kind>(refusal.text);
    const auto from_tree = read_tree_of<Kind>(refusal.text);
    ASSERT_FALSE(from_text) << refusal.text;
    ASSERT_FALSE(from_tree) << refusal.text;
    EXPECT_EQ(unplaced(from_text.error()), refusal.message) << refusal.text;
    EXPECT_EQ(unplaced(from_tree.error()), refusal.message) << refusal.text;
  }
}

struct RoundTrip {
  std::string text;     // as given
  std::string written;  // as the text writer writes it back
};

// Both readers read each text alike; the text writer gives `written`, the
// value writer its value tree, and reading what was written gives the same.
template <class Kind>
void expect_round_trips(std::span<const RoundTrip> trips) {
  for (const RoundTrip& trip : trips) {
    const auto from_text = read_text_as<Kind>(trip.text);
    ASSERT_TRUE(from_text) << trip.text << ": " << describe(from_text.error());
    EXPECT_EQ(read_tree_of<Kind>(trip.text), from_text) << trip.text;
    EXPECT_EQ(text_of<Kind>(*from_text), trip.written) << trip.text;
    EXPECT_EQ(core::tree_text(Kind::tree(*from_text)),
              core::tree_text(core::read_value_tree(trip.written).value()))
        << trip.text;
    EXPECT_EQ(read_text_as<Kind>(trip.written), from_text) << trip.text;
  }
}

// A key given twice is refused from text, and the later value read from a tree.
template <class Kind>
typename Kind::Value expect_duplicate_refused(std::string_view text, std::string_view key) {
  const auto from_text = read_text_as<Kind>(text);
  EXPECT_FALSE(from_text) << text;
  if (!from_text) {
    EXPECT_EQ(unplaced(from_text.error()), "duplicate field `" + std::string(key) + "`");
  }
  auto from_tree = read_tree_of<Kind>(text);
  EXPECT_TRUE(from_tree) << text;
  return from_tree ? std::move(*from_tree) : typename Kind::Value{};
}

}  // namespace tavoro::ext::testing
