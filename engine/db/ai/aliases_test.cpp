/*
 * Tests saving, listing and generating aliases against the database that BooksTest supplies. The
 * tests act as the device owner until sign_in puts another actor in the context, which is how they
 * show that aliases belong to one person. Several count the rows of ai_aliases directly, because a
 * returned error alone would not prove that nothing was stored.
 */
#include "db/ai/aliases.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/actor.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::BooksTest;

class AiAliases : public BooksTest {
 protected:
  // Copies the device owner's actor and changes only its id, so a difference seen after the call
  // comes from who is acting and not from other rights.
  void sign_in(std::string id) {
    core::Actor member = core::device_owner_actor();
    member.id = std::move(id);
    ctx->session_actor = std::move(member);
  }
  // Writes the device owner's row, so it has no bearing on a test that has called sign_in. A
  // failed ASSERT here leaves only this helper; the test itself runs on.
  void store_prefs(std::string_view text) {
    ASSERT_TRUE(sql_execute(db(), "INSERT OR REPLACE INTO ai_prefs(user_id,prefs) VALUES(?,?)",
                            {std::string(core::kDeviceOwnerId), std::string(text)}));
  }
};

TEST_F(AiAliases, SavedAliasesListBackAndTheFirstOfARecordStays) {
  // Given out of order on purpose: c-2 comes before c-1, so the expected list matches only if the
  // answer is sorted by alias within a kind.
  const AiAlias saved[] = {{"contact", "c-2", "Supplier Z"},
                           {"contact", "c-1", "Customer A"},
                           {"employee", "e-1", "Staff 1"}};
  const auto listed = save_ai_aliases(*ctx, saved);
  ASSERT_TRUE(listed) << listed.error().message;
  const std::vector<AiAlias> expected{{"contact", "c-1", "Customer A"},
                                      {"contact", "c-2", "Supplier Z"},
                                      {"employee", "e-1", "Staff 1"}};
  EXPECT_EQ(*listed, expected) << "by kind, then alias";

  // Saving a different alias for a known record succeeds and answers the unchanged list; it is not
  // a conflict.
  const AiAlias again[] = {{"contact", "c-1", "Renamed"}};
  EXPECT_EQ(save_ai_aliases(*ctx, again), expected) << "an alias once stored never changes";
  EXPECT_EQ(alias_for_record(*ctx, "contact", "c-1", "Wanjiru Ltd"), "Customer A");

  sign_in("m-2");
  EXPECT_TRUE(list_ai_aliases(*ctx)->empty()) << "aliases are each person's own";
  EXPECT_TRUE(save_ai_aliases(*ctx, std::span(saved, 1))) << "another person may reuse an alias";
}

TEST_F(AiAliases, AGeneratedAliasIsStoredOnceAndStable) {
  const auto first = alias_for_record(*ctx, "contact", "c-9", "Wanjiru Ltd");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_TRUE(first->starts_with("Contact ")) << *first;
  EXPECT_EQ(first->size(), std::string_view("Contact ").size() + 10);
  // The search starts at 8, the length of "Contact ", so only the ten digits are checked, and they
  // must be lower case.
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef", 8), std::string::npos) << *first;
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_aliases"), 1);
  EXPECT_EQ(alias_for_record(*ctx, "contact", "c-9", "Wanjiru Ltd"), *first);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_aliases"), 1);
  EXPECT_TRUE(alias_for_record(*ctx, "employee", "e-9", "Achieng")->starts_with("Employee "));
  EXPECT_TRUE(alias_for_record(*ctx, "item", "i-9", "Sugar")->starts_with("Record "));

  sign_in("m-2");
  EXPECT_NE(alias_for_record(*ctx, "contact", "c-9", "Wanjiru Ltd"), *first)
      << "the digest covers the person";
}

TEST_F(AiAliases, SharedNamesAreShownAsGiven) {
  store_prefs(R"({"autoApply":[],"noticeSeen":true,"shareNames":true})");
  EXPECT_EQ(alias_for_record(*ctx, "contact", "c-9", "Wanjiru Ltd"), "Wanjiru Ltd");
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_aliases"), 0);
}

TEST_F(AiAliases, BadEntriesAreRefusedBeforeAnythingIsStored) {
  const std::string long_alias(101, 'a');
  // Each case breaks one rule: alias of 101 bytes, blank alias, empty kind, record id of 257, kind
  // of 65.
  for (const AiAlias& bad :
       {AiAlias{"contact", "c-1", long_alias}, AiAlias{"contact", "c-1", "  "},
        AiAlias{"", "c-1", "A"}, AiAlias{"contact", std::string(257, 'x'), "A"},
        AiAlias{std::string(65, 'k'), "c-1", "A"}}) {
    // The valid entry comes first, so a save that checked and wrote entry by entry would leave c-0
    // behind and upset the count below.
    const AiAlias entries[] = {{"contact", "c-0", "Fine"}, bad};
    const auto saved = save_ai_aliases(*ctx, entries);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "Enter a value within the allowed length.");
  }
  EXPECT_TRUE(
      save_ai_aliases(*ctx, std::vector<AiAlias>(1, {"contact", "c-1", std::string(100, 'a')})));
  // The one row is the alias of exactly 100 bytes, which is allowed.
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_aliases"), 1);

  const std::vector<AiAlias> many(kAiAliasSaveLimit + 1, AiAlias{"contact", "c", "A"});
  EXPECT_EQ(save_ai_aliases(*ctx, many).error().message, "Save aliases in smaller groups.");
}

TEST_F(AiAliases, AnAliasTakenByAnotherRecordRollsTheWholeSaveBack) {
  // The clash lies within one save: c-1 takes the alias, c-2 asks for it too, and the count of 0
  // shows that c-1 was undone.
  const AiAlias entries[] = {{"contact", "c-1", "Customer A"}, {"contact", "c-2", "Customer A"}};
  const auto saved = save_ai_aliases(*ctx, entries);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().code, "CONFLICT");
  EXPECT_EQ(saved.error().message,
            "That name already stands for another record. Choose another name.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_aliases"), 0);
}

}  // namespace
}  // namespace tavoro::db
