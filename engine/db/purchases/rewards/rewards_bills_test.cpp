/*
 * Sends importRewardsBills through dispatch to a test book, then checks the reply, the stored
 * bills and the row counts. The helpers build on each other: one makes a valid payout, the next
 * wraps payouts with a payee and accounts, and the last two send the batch. Most refusal cases
 * change one part of a valid batch, so the message can be traced to that change.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/purchases/testing/purchase_fixture.hpp"

namespace tavoro::db {
namespace {

using test_support::PurchaseTest;

// Starts with the withholding module on, since the standard payout withholds 500 and would be
// refused without it.
class RewardsBillsTest : public PurchaseTest {
 public:
  void SetUp() override {
    // Runs first because the module switch and the contact are written to the book the base
    // fixture provides.
    PurchaseTest::SetUp();
    set_module("withholding", true);
    partner_ = contact("Partner Agencies");
  }

  // The payout of the issue's example: 10,000 less 500 withheld, split 7,000
  // acquisition and 3,000 support.
  static core::Json payout(std::string_view reference, std::string_view payee = "P-1") {
    // The figures balance both ways, so a test that changes one must change its partner too if the
    // payout is to stay valid. The quotes in the memo exercise JSON escaping, and the last key
    // shows that unknown payout keys are let through.
    return {{"externalReference", reference},
            {"supplierReference", payee},
            {"date", "2024-03-31"},
            {"currency", "KES"},
            {"gross", 10'000},
            {"withholding", 500},
            {"net", 9'500},
            {"acquisition", 7'000},
            {"serviceCost", 3'000},
            {"memo", "March \"payout\""},
            {"programmeOnly", "ignored"}};
  }

  // Maps P-1 only, so a payout for any other payee is unmapped.
  core::Json batch(core::Json payouts) {
    return {{"bills", std::move(payouts)},
            {"payees",
             {{{"supplierReference", "P-1"},
               {"contactId", partner_},
               {"withholdingCode", "commission_resident"}}}},
            {"acquisitionAccountId", account("6100")},
            {"serviceAccountId", account("6200")}};
  }

  // Returns the raw result, so tests of refusals can read the error.
  core::Result<core::Json> import(const core::Json& argument) {
    return dispatch(books(), "importRewardsBills", std::vector<core::Json>{argument});
  }

  core::Json imported(const core::Json& argument) {
    const auto reply = import(argument);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a refusal the caller gets a null JSON value.
    EXPECT_TRUE(reply) << reply.error().message;
    return reply ? *reply : core::Json();
  }

  // One line of three counts: bills, elections, audit events. "1 1 2" means one bill, one election
  // and two imports logged.
  std::string written() {
    return rows_text(
        "SELECT (SELECT COUNT(*) FROM bills) AS a,(SELECT COUNT(*) FROM bill_withholding) AS b,"
        "(SELECT COUNT(*) FROM audit_log WHERE action='rewards.bills_imported') AS c");
  }

 protected:
  std::string partner_;
};

TEST_F(RewardsBillsTest, APayoutBecomesADraftBillOfTwoLinesWithAnElectionOnce) {
  const core::Json first = imported(batch({payout("RW-1")}));
  ASSERT_EQ(first.size(), 1U);
  EXPECT_EQ(first[0]["externalReference"], "RW-1");
  EXPECT_EQ(first[0]["created"], true);
  const std::string bill_id = first[0]["billId"].get<std::string>();
  const core::Json made = bill(bill_id);
  EXPECT_EQ(made["status"], "draft");
  EXPECT_EQ(made["total"], 10'000);
  EXPECT_EQ(made["input"]["contactId"], partner_);
  EXPECT_EQ(made["input"]["supplierNumber"], "RW-1");
  EXPECT_EQ(made["input"]["dueDate"], "2024-03-31");
  // Spelled out in full because a later import compares this text: a change of key order, spacing
  // or escaping would stop stored bills from matching.
  EXPECT_EQ(made["input"]["notes"],
            "Tavoro Rewards import\n{\"externalReference\":\"RW-1\",\"supplierReference\":\"P-1\","
            "\"date\":\"2024-03-31\",\"currency\":\"KES\",\"gross\":10000,\"withholding\":500,"
            "\"net\":9500,\"acquisition\":7000,\"serviceCost\":3000,"
            "\"memo\":\"March \\\"payout\\\"\"}");
  const core::Json& lines = made["input"]["lines"];
  // The order is fixed as well: acquisition first, then support.
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0]["accountId"], account("6100"));
  EXPECT_EQ(lines[0]["description"], "Rewards acquisition");
  EXPECT_EQ(lines[0]["unitPrice"], 7'000);
  EXPECT_EQ(lines[0]["taxClass"], "non_vat");
  EXPECT_EQ(lines[1]["accountId"], account("6200"));
  EXPECT_EQ(lines[1]["description"], "Partner first-line support");
  EXPECT_EQ(lines[1]["unitPrice"], 3'000);
  const auto election =
      dispatch(books(), "billWithholding", std::vector<core::Json>{core::Json(bill_id)});
  ASSERT_TRUE(election) << election.error().message;
  EXPECT_EQ((*election)["elections"],
            core::parse_json(R"([{"code":"commission_resident","lineIndex":null,)"
                             R"("amountOverride":500,"note":"Approved Rewards payout RW-1"}])"));

  // The same batch again finds the bill and makes nothing but the audit event.
  const core::Json second = imported(batch({payout("RW-1")}));
  EXPECT_EQ(second, core::parse_json(R"([{"externalReference":"RW-1","billId":")" + bill_id +
                                     R"(","created":false}])"));
  // The second import added only its audit event, taking the last count from 1 to 2.
  EXPECT_EQ(written(), "1 1 2");
}

TEST_F(RewardsBillsTest, APayoutWithoutWithholdingOrOnePartMakesWhatItHas) {
  // With the module off, a batch that withholds nothing must still import.
  set_module("withholding", false);
  core::Json support_only = payout("RW-2");
  // Net rises to 10,000 as withholding drops to 0, and the split becomes 0 and 10,000, so both
  // sums still hold.
  support_only["withholding"] = 0;
  support_only["net"] = 10'000;
  support_only["acquisition"] = 0;
  support_only["serviceCost"] = 10'000;
  const core::Json reply = imported(batch({support_only}));
  const core::Json made = bill(reply[0]["billId"].get<std::string>());
  ASSERT_EQ(made["input"]["lines"].size(), 1U);
  EXPECT_EQ(made["input"]["lines"][0]["description"], "Partner first-line support");
  EXPECT_EQ(written(), "1 0 1");
  // An empty batch is accepted: it returns an empty list and still logs an event.
  EXPECT_EQ(imported(batch(core::Json::array())), core::Json::array());
  // Takes the newest row, as the RW-2 import above has logged one already.
  EXPECT_EQ(rows_text("SELECT detail FROM audit_log WHERE action='rewards.bills_imported' "
                      "ORDER BY rowid DESC LIMIT 1"),
            R"({"references":[]})");
  // The standard payout withholds 500, so here the module being off does matter.
  const auto off = import(batch({payout("RW-3")}));
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().code, "MODULE_OFF");
}

TEST_F(RewardsBillsTest, RefusedBatchesWriteNothing) {
  struct Case {
    std::string_view name;
    core::Json argument;
    std::string_view message;
  };
  // Puts a good RW-1 ahead of the changed payout. Where the fault is found only in the loop,
  // RW-1's bill has already been made, and the zero counts show that it was undone.
  const auto changed = [&](std::string_view key, core::Json value) {
    core::Json one = payout("RW-9");
    one[std::string(key)] = std::move(value);
    return batch({payout("RW-1"), one});
  };
  core::Json many_payees = batch({payout("RW-1")});
  // 500 more payees beside P-1 make 501 with a single payout, so the payee count alone causes the
  // refusal.
  for (int i = 0; i < 500; ++i) {
    many_payees["payees"].push_back({{"supplierReference", "Q-" + std::to_string(i)},
                                     {"contactId", partner_},
                                     {"withholdingCode", "commission_resident"}});
  }
  core::Json mapped_twice = batch({payout("RW-1")});
  mapped_twice["payees"].push_back(mapped_twice["payees"][0]);
  core::Json no_account = batch({payout("RW-1")});
  no_account.erase("serviceAccountId");
  core::Json bad_code = batch({payout("RW-1")});
  // Refused only when the election is saved, after the bill was created, so this case also covers
  // the rollback.
  bad_code["payees"][0]["withholdingCode"] = "nope";
  // The figure cases share one message. Net 9,400 misses the expected 9,500, and 7,000 with 3,100
  // makes 10,100 against a gross of 10,000.
  const Case cases[] = {
      {"missing key", no_account, core::kCheckFields},
      {"fraction", changed("gross", 10.5), core::kCheckFields},
      {"date", changed("date", "2024-02-30"), "Enter a valid date in YYYY-MM-DD format"},
      {"501 payees", many_payees, "Import at most 500 Rewards bills at once"},
      {"payee twice", mapped_twice, "Map each Rewards payee once"},
      {"161 bytes", changed("externalReference", std::string(161, 'r')),
       "This text is too long. Shorten it and try again."},
      {"blank reference", changed("externalReference", "   "), "A payout reference is required"},
      {"repeated", batch({payout("RW-1"), payout("RW-1")}),
       "The Rewards bill figures don't add up"},
      {"currency", changed("currency", "kes"), "The Rewards bill figures don't add up"},
      {"net", changed("net", 9'400), "The Rewards bill figures don't add up"},
      {"split", changed("serviceCost", 3'100), "The Rewards bill figures don't add up"},
      {"negative", changed("withholding", -1), "The Rewards bill figures don't add up"},
      {"unmapped", changed("supplierReference", "P-2"), "Map every Rewards payee to a supplier"},
      {"unknown code", bad_code, "Unknown withholding code"},
  };
  for (const Case& c : cases) {
    const auto reply = import(c.argument);
    ASSERT_FALSE(reply) << c.name;
    EXPECT_EQ(reply.error().message, c.message) << c.name;
    // The cases run on one book, so a row left behind by one would fail here under its name.
    EXPECT_EQ(written(), "0 0 0") << c.name;
  }
}

TEST_F(RewardsBillsTest, AnEarlierBillOfTheReferenceMustBeThisPayouts) {
  const std::string bill_id = imported(batch({payout("RW-1")}))[0]["billId"].get<std::string>();
  // Only the memo differs, and that is enough to refuse: the whole notes text has to match.
  core::Json changed_memo = payout("RW-1");
  changed_memo["memo"] = "March payout, corrected";
  core::Json changed_amount = payout("RW-1");
  // 6,000 and 4,000 still make 10,000, so the figures pass and the comparison with the earlier
  // bill does the refusing.
  changed_amount["acquisition"] = 6'000;
  changed_amount["serviceCost"] = 4'000;
  core::Json other_payee = batch({payout("RW-1")});
  other_payee["payees"][0]["contactId"] = contact("Someone Else");
  // The first batch opens with a new RW-2, whose bill must go when RW-1 is refused after it.
  for (const core::Json& argument :
       {batch({payout("RW-2"), changed_memo}), batch({changed_amount}), other_payee}) {
    const auto reply = import(argument);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "This payout reference already has different bill details");
  }
  // A second bill carrying the reference leaves it ambiguous.
  core::Json copy = bill_input(partner_, {line(100)});
  copy["supplierNumber"] = "RW-1";
  created(copy);
  const auto reply = import(batch({payout("RW-1")}));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "Duplicate Rewards references need review");
  // The one other bill is the copy made by hand, so neither RW-2 nor a second import left
  // anything.
  EXPECT_EQ(rows_text("SELECT COUNT(*) FROM bills WHERE id<>?", {bill_id}), "1");
}

TEST_F(RewardsBillsTest, FiveHundredPayoutsImportAndOneMoreIsRefused) {
  core::Json payouts = core::Json::array();
  for (int i = 0; i < 501; ++i) payouts.push_back(payout("RW-" + std::to_string(i)));
  const auto refused = import(batch(payouts));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Import at most 500 Rewards bills at once");
  // Back to exactly 500. The refused try wrote nothing, so the import creates 500 bills and 500
  // elections with one audit event.
  payouts.erase(payouts.size() - 1);
  EXPECT_EQ(imported(batch(payouts)).size(), 500U);
  EXPECT_EQ(written(), "500 500 1");
}

TEST_F(RewardsBillsTest, RefusalsOutsideShillingBooksComeFirst) {
  // Changes the book's currency and leaves the payout in KES, so the refusal comes from the book
  // and not from the payout's figures.
  exec("UPDATE meta SET value=json_set(value,'$.currency','UGX') WHERE key='company'");
  const auto reply = import(batch({payout("RW-1")}));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "Import Rewards into a Kenya shilling book");
}

}  // namespace
}  // namespace tavoro::db
