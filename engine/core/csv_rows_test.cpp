/*
 * Checks how write_csv_rows places separators, applies the number columns and passes on a cell's
 * error.
 */
#include "core/csv_rows.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tavoro::core {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvRows, JoinsCellsAndRows) {
  const Rows rows{{"a", "b"}, {"c", "d"}};
  EXPECT_EQ(write_csv_rows(rows, {}), "a,b\r\nc,d");
  EXPECT_EQ(write_csv_rows(Rows{}, {}), "");
  // The empty first row adds no cell, yet the break before the second row remains.
  EXPECT_EQ(write_csv_rows(Rows{{}, {"x"}}, {}), "\r\nx");
}

TEST(CsvRows, EachCellIsMadeSafe) {
  const std::vector<std::size_t> amount_column{1};
  // The same "-12.50" stands in columns 1 and 2, but only column 1 is listed, so only the second
  // copy gains an apostrophe.
  const Rows rows{{"=SUM(A1)", "-12.50", "-12.50", "a,b"}};
  EXPECT_EQ(write_csv_rows(rows, amount_column), "'=SUM(A1),-12.50,'-12.50,\"a,b\"");
}

TEST(CsvRows, FirstRefusedCellEndsTheWriting) {
  const Rows rows{{"ok"}, {std::string(1'048'577, 'x')}};
  const auto text = write_csv_rows(rows, {});
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().code, "INVALID_INPUT");
}

}  // namespace
}  // namespace tavoro::core
