/*
 * Exercises reversals mostly through the reverseEntry call, so the manual guard and reverse_entry
 * are tested together, against the rows left in the database as well as the reply. Entries come by
 * three roads: the fixture's posting, the entry writer directly when a source or contact must be
 * set freely, and the real invoice and payment calls. Most refusals are compared by their full
 * message, so rewording one in the code breaks a test here.
 */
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
  // `date` goes into the arguments as raw JSON, so a text must bring its own quotes; the default
  // null asks for the entry's own date.
  core::Result<Json> reverse(std::string_view id, std::string_view date = "null") {
    return call("reverseEntry", R"([")" + std::string(id) + R"(",)" + std::string(date) + "]");
  }

  // Posts through the writer with any source, as the documents do.
  std::string posted_as(std::string_view source, std::string_view extra = "") {
    std::string text = draft_text("2024-02-10");
    // Eight characters are the word manual with its two quotes. The text must contain it, since
    // replace throws when find gives npos.
    text.replace(text.find("\"manual\""), 8, "\"" + std::string(source) + "\"");
    // Extra members go in just before the closing brace, which has to be the text's last
    // character.
    if (!extra.empty()) text.insert(text.size() - 1, "," + std::string(extra));
    auto posted = post_entry(books(), test_support::draft_of(text));
    EXPECT_TRUE(posted) << posted.error().message;
    // A failed posting is reported but does not stop the test; the empty id then goes on to the
    // caller.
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
  // Only the sign changes: 500 becomes -500 and -500 becomes 500, while memo and contact stay with
  // their line. The draft lines named no dims, yet the posted ones carry an empty object.
  EXPECT_EQ((*reply)["lines"], core::parse_json(R"([
      {"dims":{},"accountId":"cash","amount":-500,"memo":"notes","contactId":"c-1"},
      {"dims":{},"accountId":"sales","amount":500}])"));

  const std::string claim = (*reply)["claimId"].get<std::string>();
  EXPECT_EQ(rows("SELECT count(*) FROM doc_claims WHERE id='" + claim +
                 "' AND action='reverse' AND effect_json='{\"entry\":\"" + id + "\"}'"),
            1);
  EXPECT_EQ(rows("SELECT count(*) FROM claim_docs WHERE claim_id='" + claim +
                 "' AND doc='entry:" + id + "'"),
            1);
  // One row for the original and one for its reversal, which is logged as an ordinary posting.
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
  // This entry is already reversed, and reverse_entry checks that before it parses the date. The
  // expected message therefore means that the date is refused ahead of that check.
  EXPECT_EQ(reverse(id, R"("12/02/2024")").error().message, core::kCheckFields);
}

TEST_F(ReversalTest, ALockedDateNeedsALaterReversalDate) {
  const std::string id = posted_id(draft_text("2024-01-20"));
  lock_books("2024-01-31");
  // With no date given the reversal would fall on 2024-01-20, inside the period locked to
  // 2024-01-31. A date of 2024-02-01 works below although the original stays in the locked month.
  const auto refused = reverse(id);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "PERIOD_LOCKED");
  EXPECT_EQ(rows("SELECT count(*) FROM doc_claims WHERE action='reverse'"), 0)
      << "nothing of the refused write is kept";
  EXPECT_TRUE(reverse(id, R"("2024-02-01")"));
}

TEST_F(ReversalTest, TheManualRoadRefusesEntriesThatDocumentsOwn) {
  // No document backs these entries, so the bill and payment cases get past the ownership lookups
  // and reach the general sentence of check_source. The asset case keeps the source manual and is
  // refused for its sourceRef alone.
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
      // A stock entry without movements is a valuation the stock ledger made.
      {"stock", "", "This entry belongs to stock. Correct it from the stock item"},
  };
  for (const auto& c : cases) {
    const std::string id = posted_as(c.source, c.extra);
    EXPECT_EQ(reverse(id).error().message, c.message) << c.source;
  }
  for (std::string_view source : {"import", "quick", "transfer", "opening"}) {
    EXPECT_TRUE(reverse(posted_as(source))) << source;
  }
}

// Entries that an invoice and its payment posted, made by the sales writers:
// the manual road sends the user back to the invoice.
TEST_F(ReversalTest, TheEntriesOfARealInvoiceAndItsPaymentAreRefused) {
  ASSERT_TRUE(call("setupCompany", R"([{"name":"Duka","packId":"ke","packVersion":"1",
    "currency":"KES","fiscalYearStart":"01-01","startDate":"2024-01-01","rules":[],"accounts":[
    {"code":"1020","name":"Bank","type":"asset","role":"bank"},
    {"code":"1100","name":"Receivables","type":"asset","role":"receivables"},
    {"code":"2100","name":"VAT output","type":"liability","role":"vatOutput"},
    {"code":"4100","name":"Sales","type":"income","role":"sales"}]}])"));
  const auto invoice = call("createInvoice", R"([{"customerName":"Kamau Stores",
    "issueDate":"2024-02-01","dueDate":"2024-03-01","lines":[{"description":"Tea",
    "quantity":1,"unitPrice":1000,"taxRateBps":1600}]}])");
  ASSERT_TRUE(invoice) << invoice.error().message;
  // Gives the empty text when the query fails or its value is not text.
  const auto text = [&](std::string_view sql) {
    const auto value = query_scalar(db(), sql);
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value)
                                                                : std::string();
  };
  const std::string bank = text("SELECT id FROM accounts WHERE code='1020'");
  const auto paid = call("recordInvoicePayment",
                         R"([")" + (*invoice)["id"].get<std::string>() +
                             R"(",{"date":"2024-02-05","moneyAccountId":")" + bank + R"("}])");
  ASSERT_TRUE(paid) << paid.error().message;
  const std::string payment_entry = text("SELECT entry_id FROM invoice_payments");
  // Both are claimed by the sales lookup, ahead of check_source; the payment posted without a
  // document in the test above gets the general sentence instead.
  for (const std::string& id : {(*invoice)["entryId"].get<std::string>(), payment_entry}) {
    const auto refused = reverse(id);
    ASSERT_FALSE(refused) << id;
    EXPECT_EQ(refused.error().message,
              "This entry belongs to an invoice. Void the invoice instead");
  }
}

TEST(CollapseSpaces, JoinsWordsWithSingleSpaces) {
  // The no-break spaces count as white space too, and the ends are trimmed.
  EXPECT_EQ(collapse_spaces("  Mama \t Mboga\u00a0\u00a0 Stores \n"), "Mama Mboga Stores");
  EXPECT_EQ(collapse_spaces(" \t\n "), "");
}

}  // namespace
}  // namespace tavoro::db
