// The stock location of received goods: the dims' branch, else the acting
// member's or the book's default branch, else the default location, made once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db/base/store.hpp"
#include "db/base/write_transaction.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"
#include "db/stock/stock.hpp"

namespace tavoro::db {
namespace {

class StockLocationDimsTest : public test_support::DispatchTest {
 public:
  // The location's branch, or the refusal's message.
  std::string located(core::Dims dims) {
    // The location is looked up inside a write transaction because stock_location_dims may insert
    // the default location, and that row has to be kept for later calls in the same test.
    std::string answer;
    const WriteBody body = [&](BooksContext& inner) -> core::Status {
      auto found = stock_location_dims(inner, dims);
      if (!found) {
        answer = found.error().message;
      } else {
        // A refusal is carried out in answer while the body still reports success, so the
        // transaction check below holds for refused cases too.
        answer = found->branch.value_or("none") + " " + found->department.value_or("-");
      }
      return {};
    };
    EXPECT_TRUE(write_transaction(books(), body));
    return answer;
  }

  // Each tuple ends with archived, then is_default: 0,1 is an open default branch and 1,0 a closed
  // one.
  void branches(std::string_view values) {
    exec("INSERT INTO dimensions(id,kind,code,name,archived,is_default) VALUES " +
         std::string(values));
  }
};

TEST_F(StockLocationDimsTest, TheBranchGivenIsTheLocationOnceItsIdsAreChecked) {
  branches("('nbo','branch','NBO','Nairobi',0,0),('sales','department','S','Sales',0,0)");
  struct Case {
    const char* name;
    core::Dims dims;
    std::string answer;
  };
  // Dims are written as branch, department, project. In the last case nbo is stored with
  // is_default 0, so the default-branch query cannot find it; the answer has to come from
  // resolve_document_dimensions.
  const std::vector<Case> cases = {
      {"a branch and a department", {"nbo", "sales", std::nullopt}, "nbo sales"},
      {"goods in transit",
       {"stock-in-transit", std::nullopt, std::nullopt},
       "Use a transfer to move goods in transit"},
      {"a branch that is not one",
       {"nowhere", std::nullopt, std::nullopt},
       "Choose each branch, department and project from its own list"},
      {"a department given as the branch",
       {"sales", std::nullopt, std::nullopt},
       "Choose each branch, department and project from its own list"},
      {"a project that is not one",
       {"nbo", std::nullopt, "p-1"},
       "Choose each branch, department and project from its own list"},
      {"the only branch", {}, "nbo -"},
  };
  for (const Case& c : cases) EXPECT_EQ(located(c.dims), c.answer) << c.name;
}

TEST_F(StockLocationDimsTest, WithoutABranchTheDefaultLocationIsMadeOnce) {
  EXPECT_EQ(located({}), "stock-default-location -");
  EXPECT_EQ(located({}), "stock-default-location -");
  // The values come out by column name, not in SELECT order: archived 0, code, id, is_default 1,
  // name. One row after two calls shows that the second reused the first's.
  EXPECT_EQ(rows_text("SELECT id,code,name,archived,is_default FROM dimensions"),
            "0 STOCK-DEFAULT stock-default-location 1 Default location");
  // Two branches and none of them the default: still the default location.
  branches("('nbo','branch','NBO','Nairobi',0,0),('msa','branch','MSA','Mombasa',0,0)");
  EXPECT_EQ(located({}), "stock-default-location -");
}

TEST_F(StockLocationDimsTest, AMemberLimitedToBranchesReceivesInOneOfThem) {
  branches(
      "('nbo','branch','NBO','Nairobi',0,1),('msa','branch','MSA','Mombasa',0,0),"
      "('kis','branch','KIS','Kisumu',0,0),('old','branch','AAA','Closed',1,0)");
  EXPECT_EQ(located({}), "nbo -");
  ctx->session_actor =
      test_support::member_actor({}, std::vector<std::string>{"old", "msa", "kis"});
  // The closed branch has code AAA, which sorts first, yet it is passed over; kis then comes
  // before msa, although msa is listed and inserted earlier.
  EXPECT_EQ(located({}), "kis -");
  EXPECT_EQ(located({"msa", std::nullopt, std::nullopt}), "msa -");
  // Being the book's default does not open nbo to a member whose list leaves it out.
  EXPECT_EQ(located({"nbo", std::nullopt, std::nullopt}), core::branch_forbidden().message);
  ctx->session_actor = test_support::member_actor({}, std::vector<std::string>{"old"});
  // With only a closed branch allowed, the call is refused instead of falling back to nbo or to
  // the default location.
  EXPECT_EQ(located({}), core::branch_forbidden().message);
}

}  // namespace
}  // namespace tavoro::db
