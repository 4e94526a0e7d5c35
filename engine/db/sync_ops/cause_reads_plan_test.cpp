// The reads a peer's row's cause is checked with, as the book's query planner
// runs them: each finds its rows by a key or an index, so checking a set never
// scans a table that grows with the book (a run's own items, read from its one
// row, aside).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "db/approvals/approvals.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/sync/apply/apply.hpp"

namespace tavoro::db::test_support {
namespace {

// A step of a plan that reads every row of a table.
bool scans_a_table(std::string_view step) {
  if (!step.starts_with("SCAN ")) return false;
  return step != "SCAN CONSTANT ROW" && step.find("VIRTUAL TABLE") == std::string_view::npos;
}

class CauseReadsTest : public BooksTest {};

TEST_F(CauseReadsTest, EveryCauseIsReadByItsKey) {
  std::vector<std::string_view> reads(cause_reads().begin(), cause_reads().end());
  reads.insert(reads.end(), peer_decision_reads().begin(), peer_decision_reads().end());
  reads.insert(reads.end(), released_reads().begin(), released_reads().end());
  ASSERT_FALSE(reads.empty());
  for (const std::string_view sql : reads) {
    const auto plan = query_all_rows(db(), "EXPLAIN QUERY PLAN " + std::string(sql));
    ASSERT_TRUE(plan) << sql << ": " << plan.error().message;
    std::string steps;
    for (const RowMap& row : *plan) {
      const std::string& step = std::get<std::string>(row.at("detail"));
      EXPECT_FALSE(scans_a_table(step)) << sql << "\n  " << step;
      steps += (steps.empty() ? "" : "; ") + step;
    }
    RecordProperty(std::string(sql), steps);
  }
}

}  // namespace
}  // namespace tavoro::db::test_support
