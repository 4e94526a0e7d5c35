#include "db/ai/unreviewed_changes.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "changes/testing/plan_fixture.hpp"
#include "db/ai/change_status.hpp"
#include "db/ai/read_queries.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::BooksTest;
using Ids = std::vector<std::string>;

class UnreviewedChanges : public BooksTest {
 protected:
  void applied(std::string_view id, std::string_view operations) {
    const std::string record =
        R"({"request":{"callId":"c","threadId":null,"turnId":null,"title":"T","operations":)" +
        std::string(operations) + R"(},"plan":)" + changes::testing::fixture_plan_text() +
        R"(,"undo_of":[]})";
    const auto put = sql_execute(
        db(),
        "INSERT INTO ai_changesets(id,user_id,call_id,status,class,kinds,tainted,dedup_keys,"
        "preview_hash,record,created_at,auto,reviewed) VALUES(?,'device-owner',?,'applied',"
        "'Post','[]',0,'[]','h',?,?,1,0)",
        {std::string(id), std::string(id), record, "2026-03-01T10:00:0" + std::string(id)});
    ASSERT_TRUE(put) << put.error().message;
  }
};

TEST_F(UnreviewedChanges, DatesKeepTheChangesTouchingThem) {
  applied("1", R"([{"op":"invoice.issue","id":"inv-1"}])");
  applied("2", "[]");
  const auto spent = [](std::string_view date) {
    return R"([{"op":"transaction.create","date":")" + std::string(date) +
           R"(","accountId":"a-1","amount":"1.50","direction":"out","categoryId":"a-2",)"
           R"("details":"Fuel","amount_basis":"inclusive"}])";
  };
  applied("3", spent("2025-01-20"));
  applied("4", spent("2025-02-10"));
  struct Case {
    std::optional<std::string> from, to;
    Ids expected;
  };
  for (const Case& c :
       {Case{std::nullopt, std::nullopt, {"1", "3", "4"}},
        Case{"2025-02-01", std::nullopt, {"1", "4"}}, Case{std::nullopt, "2025-01-31", {"1", "3"}},
        Case{"2025-01-20", "2025-01-20", {"1", "3"}}}) {
    const auto ids = ai_unreviewed_changes(*ctx, c.from, c.to);
    ASSERT_TRUE(ids) << ids.error().message;
    EXPECT_EQ(*ids, c.expected) << c.from.value_or("-") << ".." << c.to.value_or("-");
  }
  EXPECT_EQ(ai_unreviewed_changes(*ctx, "2025-03-01", "2025-02-01").error().message,
            "The period starts after it ends.");
  EXPECT_EQ(ai_unreviewed_changes(*ctx, "2025-02-30").error().message,
            "Enter a valid date in YYYY-MM-DD format");
}

TEST(AiReadLimits, ResolverLimitAndStatusNames) {
  EXPECT_EQ(check_resolver_limit(std::nullopt), 6);
  EXPECT_EQ(check_resolver_limit(1), 1);
  EXPECT_EQ(check_resolver_limit(10), 10);
  for (int bad : {0, 11, 255}) {
    EXPECT_EQ(check_resolver_limit(static_cast<std::uint8_t>(bad)).error().message,
              "Choose a resolver limit from one to ten.")
        << bad;
  }
  EXPECT_EQ(change_status_name(changes::ChangeStatus::Proposed), "proposed");
  EXPECT_EQ(change_status_name(changes::ChangeStatus::Failed), "failed");
}

}  // namespace
}  // namespace tavoro::db
