/*
 * Checks the SQL condition, the option reader and the split columns that ledger reads share. The
 * first two are tested as plain functions, without a database; the split columns run on a book
 * fixture with dimensions inserted straight into its store. Conditions are compared as exact text,
 * so a change in spacing, clause order or parameter numbering fails here.
 */
#include "db/books/money/dimension_report.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "db/books/money/testing/journal_rows.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// A value of another type gives a marker text, so the comparison fails readably instead of
// throwing.
std::string text_of(const SqlValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text ? *text : "<not text>";
}

TEST(DimensionReport, ConditionNumbersItsParametersAfterTheCallers) {
  // Stands for a value the calling statement has already bound as `?1`, so the filter's own
  // numbering must start at `?2`.
  std::vector<SqlValue> params{SqlValue(std::string("2024-01-31"))};
  EXPECT_EQ(dims_where_clause({}, "l", params), "1=1");
  EXPECT_EQ(params.size(), 1U);

  // The department is left out of the filter and used for the split instead, which shows that
  // absent kinds take no number and that the split comes last, as `?4`.
  const DimensionFilter filter{"b-1", std::nullopt, "p-9"};
  EXPECT_EQ(dims_where_clause(filter, "d", params, SplitColumn{DimensionKind::Department, "d-2"}),
            "d.branch_id=?2 AND d.project_id=?3 AND coalesce(d.department_id,'')=?4");
  ASSERT_EQ(params.size(), 4U);
  EXPECT_EQ(text_of(params[1]), "b-1");
  EXPECT_EQ(text_of(params[2]), "p-9");
  EXPECT_EQ(text_of(params[3]), "d-2");

  std::vector<SqlValue> unassigned;
  EXPECT_EQ(dims_where_clause({}, "l", unassigned, SplitColumn{DimensionKind::Branch, {}}),
            "coalesce(l.branch_id,'')=?1");
  EXPECT_EQ(text_of(unassigned[0]), "");
}

TEST(DimensionReport, OptionsReadNullAsNothingAndRefuseStrangers) {
  EXPECT_EQ(parse_dimension_report_options(Json(nullptr)), DimensionReportOptions{});
  const auto read = parse_dimension_report_options(
      core::parse_json(R"({"filter":{"branchId":"b-1"},"byDimension":"project"})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read,
            (DimensionReportOptions{DimensionFilter{"b-1", {}, {}}, DimensionKind::Project}));
  // In turn: an unknown kind, an unknown option, an unknown member inside the filter, and a value
  // that is not an object.
  for (std::string_view bad : {R"({"byDimension":"region"})", R"({"split":"branch"})",
                               R"({"filter":{"branch":"b-1"}})", R"("branch")"}) {
    const auto refused = parse_dimension_report_options(core::parse_json(bad));
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().message, core::kCheckFields);
  }
}

class DimensionSplitColumns : public test_support::BooksTest {};

TEST_F(DimensionSplitColumns, EveryValueOfTheKindByCodeThenTheUnassignedColumn) {
  // With no projects stored, the unassigned column is the only one.
  EXPECT_EQ(dimension_columns(*ctx, DimensionKind::Project)->size(), 1U);
  // WEST goes in first and is archived, so the checks below show that order follows the code
  // rather than insertion, and that archived values are kept. The project must not appear among
  // the branches.
  test_support::insert_dimension(db(), "b-2", "branch", "WEST", true);
  test_support::insert_dimension(db(), "b-1", "branch", "EAST");
  test_support::insert_dimension(db(), "p-1", "project", "ROOF");
  const auto columns = dimension_columns(*ctx, DimensionKind::Branch);
  ASSERT_TRUE(columns);
  ASSERT_EQ(columns->size(), 3U);
  EXPECT_EQ((*columns)[0]->id, "b-1");
  EXPECT_EQ(serialize_dimension(*(*columns)[1]).dump(),
            R"({"id":"b-2","kind":"branch","code":"WEST","name":"WEST name","archived":true,)"
            R"("isDefault":false})");
  EXPECT_FALSE((*columns)[2]);
}

}  // namespace
}  // namespace tavoro::db
