/*
 * Checks how document keys are formed, how a claim gathers during a write, and what the tables
 * hold afterwards. The key tests call the functions directly, while the others pass a body to
 * write_transaction and then count rows in doc_claims and claim_docs. The counts come after the
 * write because the claim stays in the books context until the outermost write ends. An error
 * inside a body becomes the result of the write, so asserting on that result covers the steps
 * tried in the body as well.
 */
#include "db/base/sync/claims.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.hpp"

#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class ClaimsTest : public test_support::BooksTest {
 protected:
  // Runs the body inside a write and returns what it left in the claim row.
  Status in_write(const WriteBody& body) { return write_transaction(*ctx, body); }
};

TEST(ClaimKeys, KindsIdsAndLimits) {
  EXPECT_EQ(*claim_doc_by_kind(ClaimKind::Entry, "e-1"), "entry:e-1");
  EXPECT_EQ(*claim_doc_by_kind(ClaimKind::PurchaseOrder, "p"), "po:p");
  EXPECT_EQ(*claim_doc_by_kind(ClaimKind::Lock, "ignored"), "lock");
  EXPECT_EQ(*claim_doc_by_kind(ClaimKind::EtimsDoc, "d-1"), "etimsdoc:d-1");
  EXPECT_EQ(*claim_doc_by_kind(ClaimKind::EtimsPurchase, "P051-7"), "etimspurchase:P051-7");
  EXPECT_FALSE(claim_doc_by_kind(ClaimKind::Entry, ""));
  // The last key is exactly at the limit, 6 bytes of "leave:" and 294 of id. The refused list
  // below ends with the same key one byte longer.
  for (const std::string& key : std::vector<std::string>{
           "lock", "xn:1", "etimsdoc:d", "etimspurchase:p", "leave:" + std::string(294, 'a')}) {
    EXPECT_TRUE(check_claim_doc_key(key)) << key;
  }
  for (const std::string& key :
       std::vector<std::string>{"entry:", "etimsdoc:", "etimspurchase:", "lock:1", "widget:1",
                                "entry", "entry:a\tb", "leave:" + std::string(295, 'a')}) {
    const auto checked = check_claim_doc_key(key);
    ASSERT_FALSE(checked) << key;
    EXPECT_EQ(checked.error().message, "Invalid sync document");
  }
}

// 64 characters are the 32 bytes of an HMAC-SHA256 in hex. The key must repeat for the same inputs
// and change with either of them.
TEST(ClaimKeys, HeadKeysAreOpaqueAndPerBook) {
  const std::string head = sync_head_key("book key", "entry:e-1");
  EXPECT_EQ(head.size(), 64u);
  EXPECT_EQ(head, sync_head_key("book key", "entry:e-1"));
  EXPECT_NE(head, sync_head_key("other key", "entry:e-1"));
  EXPECT_NE(head, sync_head_key("book key", "entry:e-2"));
}

TEST_F(ClaimsTest, OutsideAWriteThereIsNoClaim) {
  EXPECT_FALSE(current_write_claim(*ctx));
  EXPECT_EQ(add_claim_doc(*ctx, "entry:e").error().message, core::kInvalidSyncClaim);
  EXPECT_EQ(set_sync_claim_doc(*ctx, "2024-01-01").error().message, core::kInvalidSyncClaim);
  EXPECT_EQ(current_claim_id(*ctx), std::nullopt);
}

TEST_F(ClaimsTest, DocumentsAreSortedOnceWithTheirBaseAndTheEarliestDate) {
  ASSERT_TRUE(in_write([](BooksContext& books) -> Status {
    // Four keys hold three documents, and adding entry:a again brings no fourth, hence three rows.
    // Their bases are empty because these books have no earlier claim or confirmed head for them.
    TAVORO_TRY(claim_documents(books, {"lock", "entry:b", "entry:a", "lock"}, "lock",
                               Json{{"date", "2024-01-31"}}));
    TAVORO_TRY(add_claim_doc(books, "entry:a"));
    TAVORO_TRY(set_sync_claim_doc(books, "2024-02-01"));
    TAVORO_TRY(set_sync_claim_doc(books, "2024-01-15"));
    // Later than the 15th, so it must not raise the earliest date again.
    TAVORO_TRY(set_sync_claim_doc(books, "2024-01-20"));
    return {};
  }));
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims WHERE action='lock' AND earliest='2024-01-15' "
                  "AND effect_json='{\"date\":\"2024-01-31\"}'"),
            1);
  EXPECT_EQ(count("SELECT count(*) FROM claim_docs WHERE base=''"), 3);
}

TEST_F(ClaimsTest, TheFirstActionGivenNamesAClaimAPostingOpened) {
  ASSERT_TRUE(in_write([](BooksContext& books) -> Status {
    // Opens the claim as a posting would, with the action "post". The "pay" call then renames it
    // under the same id, and "void" only adds its document.
    const std::string opened = TAVORO_TRY(current_write_claim(books));
    TAVORO_TRY(claim_documents(books, {"bill:B1"}, "pay", Json{{"n", 1}}));
    TAVORO_TRY(claim_documents(books, {"bill:B2"}, "void", Json{{"n", 2}}));
    EXPECT_EQ(current_claim_id(books), opened);
    return {};
  }));
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims WHERE action='pay' AND effect_json='{\"n\":1}'"),
            1);
  EXPECT_EQ(count("SELECT count(*) FROM claim_docs"), 2);
}

TEST_F(ClaimsTest, APendingClaimIsTheBaseOfTheNextChange) {
  // Both earlier claims are pending and hold entry:a, so the higher txn decides. The row of c-new
  // has the base c-old, so the count matches only the row the write adds.
  ASSERT_TRUE(sql_execute_batch(
      db(),
      "INSERT INTO doc_claims(id,node,action,effect_json,created_at,txn,standing) VALUES "
      "('c-old','n','post','{}','t',1,'pending'),('c-new','n','post','{}','t',2,'pending');"
      "INSERT INTO claim_docs(claim_id,doc,base) VALUES ('c-old','entry:a',''),"
      "('c-new','entry:a','c-old');"));
  ASSERT_TRUE(in_write([](BooksContext& books) -> Status {
    TAVORO_TRY(current_write_claim(books));
    return add_claim_doc(books, "entry:a");
  }));
  EXPECT_EQ(count("SELECT count(*) FROM claim_docs WHERE base='c-new'"), 1);
}

// A person's pay is claimed by the calendar months its days touch, so a final
// pay to the 13th and the month's run meet, and a week across a year's end
// claims both years' months.
TEST_F(ClaimsTest, PayDaysAreClaimedByTheirMonths) {
  struct Case {
    const char* first;
    const char* last;
    const char* claimed;
  };
  const Case cases[] = {
      {"2026-03-01", "2026-03-13", "payroll:e-1@2026-03"},
      {"2026-12-28", "2027-01-03", "payroll:e-1@2026-12 payroll:e-1@2027-01"},
      {"2024-01-31", "2024-03-01", "payroll:e-1@2024-01 payroll:e-1@2024-02 payroll:e-1@2024-03"},
      {"2026-03-14", "2026-03-13", ""},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.first);
    std::string claimed;
    ASSERT_TRUE(in_write([&](BooksContext& books) -> Status {
      // claim_pay_days adds to an open claim and does not open one, so the claim is opened first.
      // The reversed range then leaves it without documents.
      TAVORO_TRY(current_write_claim(books));
      TAVORO_TRY(claim_pay_days(books, "e-1", one.first, one.last));
      // Read inside the body, while the claim is still in the context. The documents stand in the
      // order they were added, here month by month.
      for (const ClaimDoc& doc : books.pending_claim->documents) {
        claimed += (claimed.empty() ? "" : " ") + doc.doc;
      }
      return {};
    }));
    EXPECT_EQ(claimed, one.claimed);
  }
  EXPECT_EQ(*leave_pay_claim_key("e-1"), "payroll:e-1@leave");
  EXPECT_FALSE(pay_month_claim_key("e-1", "2026-02-30")) << "not a day";
}

// Far more than a run of hundreds of staff decides, each with a claim or two.
TEST_F(ClaimsTest, AClaimHoldsWhatOneChangeSetCarries) {
  const int most = static_cast<int>(kMaxClaimDocuments);
  const auto filled = in_write([most](BooksContext& books) -> Status {
    TAVORO_TRY(current_write_claim(books));
    // Fills the claim with entry:0 to entry:16383. The repeat of entry:0 passes because held
    // documents are looked up before the limit, and entry:16384 is the first one refused.
    for (int i = 0; i < most; ++i) TAVORO_TRY(add_claim_doc(books, "entry:" + std::to_string(i)));
    TAVORO_TRY(add_claim_doc(books, "entry:0"));  // held already: no error
    return add_claim_doc(books, "entry:" + std::to_string(most));
  });
  ASSERT_FALSE(filled);
  EXPECT_EQ(filled.error().message, core::kInvalidSyncClaim);
  // The refused document fails the whole write, so not even the claim's own row is left behind.
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims"), 0);
}

TEST_F(ClaimsTest, AnAdoptedClaimIsAnsweredAndNothingIsGathered) {
  // Set before the write starts, so the calls in the body see an adopted claim. Adding a document
  // and setting the date both succeed without effect, and no claim row is written.
  ctx->adopted_claim_id = "lost-claim";
  ASSERT_TRUE(in_write([](BooksContext& books) -> Status {
    EXPECT_EQ(*current_write_claim(books), "lost-claim");
    TAVORO_TRY(add_claim_doc(books, "entry:a"));
    return set_sync_claim_doc(books, "2024-01-01");
  }));
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims"), 0);
}

TEST_F(ClaimsTest, ALossSettlesTheClaim) {
  ASSERT_TRUE(in_write([](BooksContext& books) -> Status {
    return claim_documents(books, {"lock"}, "lock", Json::object());
  }));
  // Only the loss is inserted here, and the claim's standing is expected to follow from that. The
  // SELECT supplies the id of the one claim the write recorded.
  ASSERT_TRUE(sql_execute(db(),
                          "INSERT INTO claim_losses(claim_id,winner,reason,created_at) SELECT "
                          "id,NULL,'stale','2024-03-01T00:00:00Z' FROM doc_claims"));
  EXPECT_EQ(count("SELECT count(*) FROM doc_claims WHERE standing='lost'"), 1);
}

}  // namespace
}  // namespace tavoro::db
