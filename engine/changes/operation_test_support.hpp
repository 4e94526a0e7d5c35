// What the tests of the change-operation groups share: an operation read in
// each of its forms gives one record that writes its golden compact bytes, a
// refused text gives its exact error, and a decimal text field holds what its
// precision allows and refuses the rest.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "changes/change_operation.hpp"
#include "changes/compact_text.hpp"
#include "changes/json_text.hpp"
#include "changes/read_error.hpp"

namespace tavoro::changes::test_support {

inline constexpr std::string_view kDecimalForm =
    "Use a decimal string within the allowed precision.";

inline std::string written(const ChangeOperation& operation) {
  std::string out;
  write_change_operation_json(out, operation);
  return out;
}

inline ChangeOperation read_text(const std::string& text) {
  auto operation = deserialize_change_operation(text);
  EXPECT_TRUE(operation.has_value()) << text << ": " << describe(operation.error());
  return operation.value_or(ChangeOperation{});
}

// One operation as an object, as the same object with its members in another
// order (members holding null may be dropped there), as the array of its
// fields, and the compact text that all three write.
struct OperationForms {
  std::string object;
  std::string shuffled;
  std::string array;
  std::string compact;
};

inline void expect_forms(std::span<const OperationForms> cases) {
  for (const auto& [object, shuffled, array, compact] : cases) {
    SCOPED_TRACE(object);
    const ChangeOperation operation = read_text(object);
    EXPECT_EQ(read_text(shuffled), operation) << shuffled;
    EXPECT_EQ(read_text(array), operation) << array;
    EXPECT_EQ(written(operation), compact);
    EXPECT_EQ(read_text(compact), operation);
    EXPECT_EQ(written(read_text(compact)), compact);

    const auto tree = read_value_tree(object);
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(read_change_operation(*tree), operation);
    EXPECT_EQ(tree_text(change_operation_to_value(operation)),
              tree_text(read_value_tree(compact).value()));
  }
}

struct RefusedCase {
  std::string text;
  ReadError error;
};

inline void expect_refused(std::span<const RefusedCase> cases) {
  for (const auto& [text, error] : cases) {
    const auto read = deserialize_change_operation(text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error(), error) << text << "\n  " << describe(read.error());
  }
}

// The texts at the edges of a decimal field's precision.
struct DecimalEdges {
  std::array<std::string_view, 4> accepted;
  std::array<std::string_view, 6> refused;
};

inline constexpr DecimalEdges kAmountEdges{
    {"1234567890123.45", "-3.5", "007.50", "0"},
    {"12345678901234", "1.234", "+5", ".5", "5.", "1,000"},
};

inline constexpr DecimalEdges kQuantityEdges{
    {"1234567890.125", "-0.5", "007.500", "2"},
    {"12345678901", "1.2345", "+5", ".5", "5.", "1,000"},
};

// `with_value` gives an operation's text holding the JSON value it is handed
// in one decimal field: an accepted text is written back as it came, a
// refused one gives the decimal sentence, and a JSON number is the wrong type.
inline void expect_decimal_edges(const std::function<std::string(const std::string&)>& with_value,
                                 const DecimalEdges& edges) {
  for (const std::string_view text : edges.accepted) {
    const std::string quoted = '"' + std::string(text) + '"';
    const std::string operation = written(read_text(with_value(quoted)));
    EXPECT_NE(operation.find(':' + quoted), std::string::npos) << operation;
  }
  for (const std::string_view text : edges.refused) {
    const auto read = deserialize_change_operation(with_value('"' + std::string(text) + '"'));
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error(), read_message(kDecimalForm)) << text;
  }
  const auto number = deserialize_change_operation(with_value("1.5"));
  ASSERT_FALSE(number.has_value());
  EXPECT_EQ(number.error(), invalid_type("floating point `1.5`", "a string"));
}

}  // namespace tavoro::changes::test_support
