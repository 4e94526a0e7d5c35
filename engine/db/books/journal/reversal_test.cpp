#include "db/books/journal/reversal.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/books/testing/journal_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::draft_text;

class ReversalTest : public test_support::JournalTest {
 public:
  core::Result<Json> reverse(std::string_view id, std::string_view date = "null") {
    return call("reverseEntry", R"([")" + std::string(id) + R"(",)" + std::string(date) + "]");
  }

  // Posts through the writer with any source, as the documents do.
  std::string posted_as(std::string_view source, std::string_view extra = "") {
    std::string text = draft_text("2024-02-10");
    text.replace(text.find("\"manual\""), 8, "\"" + std::string(source) + "\"");
    if (!extra.empty()) text.insert(text.size() - 1, "," + std::string(extra));
    auto posted = post_entry(books(), test_support::draft_of(text));
    EXPECT_TRUE(posted) << posted.error().message;
    return posted ? posted->meta.id : std::string();
  }
};

TEST_F(ReversalTest, AReversalNegatesEveryLineOnTheEntrysDate) {
  // Through the writer: postEntry itself refuses a contact the book does not hold.
  const auto original = post_entry(books(), test_support::draft_of(draft_text("2024-02-10", R"([
      {"accountId":"cash","amount":500,"memo":"notes","contactId":"c-1"},
      {"accountId":"sales","amount":-500}])")));
  ASSERT_TRUE(original) << original.error().message;
  const std::string id = original->meta.id;
  const auto reply = reverse(id);
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ((*reply)["date"], "2024-02-10");
  EXPECT_EQ((*reply)["memo"], "Reversal of: Till takings");
  EXPECT_EQ((*reply)["source"], "reversal");
  EXPECT_EQ((*reply)["reversesId"], id);
  EXPECT_EQ((*reply)["lines"], Json::parse(R"([
      {"dims":{},"accountId":"cash","amount":-500,"memo":"notes","contactId":"c-1"},
      {"dims":{},"accountId":"sales","amount":500}])"));

  const std::string claim = (*reply)["claimId"].get<std::string>();
  EXPECT_EQ(rows("SELECT count(*) FROM doc_claims WHERE id='" + claim +
                 "' AND action='reverse' AND effect_json='{\"entry\":\"" + id + "\"}'"),
            1);
  EXPECT_EQ(rows("SELECT count(*) FROM claim_docs WHERE claim_id='" + claim +
                 "' AND doc='entry:" + id + "'"),
            1);
  EXPECT_EQ(rows("SELECT count(*) FROM audit_log WHERE action='journal.post'"), 2);
}

TEST_F(ReversalTest, AnEntryIsReversedOnceAndAReversalNever) {
  const std::string id = posted_id(draft_text());
  const auto first = reverse(id, R"("2024-02-12")");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ((*first)["date"], "2024-02-12");
  EXPECT_EQ(reverse(id).error().message, kAlreadyReversed);
  EXPECT_EQ(reverse((*first)["id"].get<std::string>()).error().message, kReversalOfReversal);
  EXPECT_EQ(reverse("nope").error().message, kEntryNotFound);
  EXPECT_EQ(reverse(id, R"("12/02/2024")").error().message, core::kCheckFields);
}

TEST_F(ReversalTest, ALockedDateNeedsALaterReversalDate) {
  const std::string id = posted_id(draft_text("2024-01-20"));
  lock_books("2024-01-31");
  const auto refused = reverse(id);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "PERIOD_LOCKED");
  EXPECT_EQ(rows("SELECT count(*) FROM doc_claims WHERE action='reverse'"), 0)
      << "nothing of the refused write is kept";
  EXPECT_TRUE(reverse(id, R"("2024-02-01")"));
}

TEST_F(ReversalTest, TheManualRoadRefusesEntriesThatDocumentsOwn) {
  const struct {
    std::string_view source;
    std::string_view extra;
    std::string_view message;
  } cases[] = {
      {"manual", R"("sourceRef":"assets")", "Use the asset register to undo this entry"},
      {"payroll", "", "Use payroll to reverse this run or payment"},
      {"invoice", "",
       "This entry belongs to a fiscal invoice correction. Correct it from the invoice"},
      {"bill", "", "This entry belongs to a document. Reverse it from that document instead"},
      {"payment", "", "This entry belongs to a document. Reverse it from that document instead"},
      {"conflict", "", "This entry belongs to a document. Reverse it from that document instead"},
  };
  for (const auto& c : cases) {
    const std::string id = posted_as(c.source, c.extra);
    EXPECT_EQ(reverse(id).error().message, c.message) << c.source;
  }
  for (std::string_view source : {"import", "quick", "transfer", "opening", "stock"}) {
    EXPECT_TRUE(reverse(posted_as(source))) << source;
  }
}

TEST(CollapseSpaces, JoinsWordsWithSingleSpaces) {
  EXPECT_EQ(collapse_spaces("  Mama \t Mboga\u00a0\u00a0 Stores \n"), "Mama Mboga Stores");
  EXPECT_EQ(collapse_spaces(" \t\n "), "");
}

}  // namespace
}  // namespace tavoro::db
