// One KRA supplier invoice answered on two devices apart: each answer claims
// the invoice, so the space takes the first to reach it, and the other device
// undoes its booking (its entry reversed, its bill voided and unlinked), reads
// the winner's answer and lists the conflict. The invoice is booked once, and
// KRA hears one answer: each waits on its device until the space has ruled,
// and only the device whose answer stands tells KRA.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/sync/testing/two_devices.hpp"
#include "db/sync_ops/testing/etims_books.hpp"
#include "db/sync_ops/testing/kra_teller.hpp"
#include "db/sync_ops/testing/write_drivers/etims_purchase_drivers.hpp"

namespace tavoro::db::test_support {
namespace {

using core::Json;

constexpr std::string_view kInvoice = "P051234567X-00-INV-7";

enum class Answer { Paid, Bill, Reject };

struct TwiceAnswered {
  const char* name;
  Answer on_first;
  Answer on_second;
  bool second_reaches_first;  // the second device's answer reaches the space first
};

class EtimsPurchaseAnswers : public TwoDeviceSyncTest {
 protected:
  void answer(SyncDevice& device, Answer how) {
    const auto account = [&](std::string_view code) {
      return cells_text(device.books().connection,
                        "SELECT id FROM accounts WHERE code='" + std::string(code) + "'");
    };
    const auto reply =
        how == Answer::Reject
            ? device.call("etimsDecidePurchase", {kInvoice, "rejected"})
            : device.call("etimsAcceptPurchase",
                          {{{"id", kInvoice},
                            {"paidFromAccountId", account(how == Answer::Paid ? "1020" : "2000")},
                            {"categoryAccountId", account("6200")},
                            {"lines", Json::array({{{"index", 0}, {"itemId", nullptr}}})}}});
    ASSERT_TRUE(reply) << device.node() << ": " << reply.error().message;
  }

  // A settled pair holding the invoice KRA listed, answered on each device
  // apart (the second device offline meanwhile).
  void answer_apart(const TwiceAnswered& c) {
    ASSERT_NO_FATAL_FAILURE(settle_pair("2024-03-01T09:00:00.000Z"));
    ASSERT_NO_FATAL_FAILURE(open_books(first_));
    ASSERT_NO_FATAL_FAILURE(exchange());
    ASSERT_NO_FATAL_FAILURE(answer(first_, c.on_first));
    ASSERT_NO_FATAL_FAILURE(answer(second_, c.on_second));
  }

  // A Kenyan company with eTIMS on, holding the invoice KRA listed.
  void open_books(SyncDevice& device) {
    DrivenBook book(device, *host_);
    open_etims_books(book);
    book.must("etimsSavePurchases",
              {Json::array({kra_purchase(kInvoice, "Printer paper", 11'600, 1'600)})});
  }

  // The winner's answer reaches the space first, then the loser's; both catch up.
  void rule(SyncDevice& winner, SyncDevice& loser) {
    for (SyncDevice* device : {&winner, &loser}) {
      ASSERT_TRUE(device->drain(relay_, random_, none_)) << device->failure();
    }
    ASSERT_NO_FATAL_FAILURE(exchange());
    ASSERT_NO_FATAL_FAILURE(exchange());
  }

  std::string hold_of(SyncDevice& device) {
    const auto rows = device.call("etimsPurchases");
    if (!rows || rows->size() != 1) return "no one row";
    const Json& row = rows->at(0);
    return row["kraState"].get<std::string>() + "/" +
           (row["kraHold"].is_null() ? "told here" : row["kraHold"].get<std::string>());
  }

  KraTeller kra_;
};

class EtimsPurchaseDecideSyncTest : public EtimsPurchaseAnswers,
                                    public ::testing::WithParamInterface<TwiceAnswered> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(answer_apart(GetParam())); }

  SyncDevice& winner() { return GetParam().second_reaches_first ? second_ : first_; }
  SyncDevice& loser() { return GetParam().second_reaches_first ? first_ : second_; }
  Answer won() const {
    return GetParam().second_reaches_first ? GetParam().on_second : GetParam().on_first;
  }
};

TEST_P(EtimsPurchaseDecideSyncTest, TheInvoiceIsBookedOnceAsTheFirstAnswerToReachTheSpace) {
  SyncDevice& winner = this->winner();
  SyncDevice& loser = this->loser();
  const Answer won = this->won();
  ASSERT_NO_FATAL_FAILURE(rule(winner, loser));

  // The category's balance, the bills standing on the invoice, and its answer.
  constexpr std::string_view kBooked =
      "SELECT (SELECT coalesce(sum(l.amount),0) FROM entry_lines l JOIN accounts a ON "
      "a.id=l.account_id WHERE a.code='6200') AS expense, (SELECT count(*) FROM bills WHERE "
      "status<>'void') AS bills, (SELECT count(*) FROM bills WHERE etims_purchase_id IS NOT NULL) "
      "AS linked, decision, matched_entry_id IS NOT NULL AS matched FROM etims_purchases";
  const std::string expected =
      won == Answer::Reject ? "bills=0 decision=rejected expense=0 linked=0 matched=0 ; "
      : won == Answer::Bill ? "bills=1 decision=accepted expense=10000 linked=1 matched=1 ; "
                            : "bills=0 decision=accepted expense=10000 linked=0 matched=1 ; ";
  for (SyncDevice* device : {&first_, &second_}) {
    EXPECT_EQ(rows_or_empty(device->books().connection, std::string(kBooked)), expected)
        << device->node();
    EXPECT_EQ(rows_or_empty(device->books().connection, "SELECT tbl,error FROM sync_rejects"), "")
        << device->node();
  }
  EXPECT_EQ(
      rows_or_empty(winner.books().connection, "SELECT matched_entry_id FROM etims_purchases"),
      rows_or_empty(loser.books().connection, "SELECT matched_entry_id FROM etims_purchases"));
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
  EXPECT_EQ(rows_or_empty(winner.books().connection, "SELECT kind FROM sync_conflicts"), "");
  EXPECT_EQ(rows_or_empty(loser.books().connection, "SELECT kind FROM sync_conflicts"),
            "kind=stale ; ");
}

TEST_P(EtimsPurchaseDecideSyncTest, KraHearsOnlyTheAnswerThatStands) {
  SyncDevice& winner = this->winner();
  SyncDevice& loser = this->loser();
  const Answer won = this->won();

  // Neither answer is told before the space rules on it.
  for (SyncDevice* device : {&first_, &second_}) {
    EXPECT_EQ(hold_of(*device), "pending/waiting") << device->node();
    ASSERT_NO_FATAL_FAILURE(kra_.tell_from(*device));
  }
  EXPECT_EQ(kra_.answers().size(), 0U);

  ASSERT_NO_FATAL_FAILURE(rule(winner, loser));
  EXPECT_EQ(hold_of(winner), "pending/told here");
  EXPECT_EQ(hold_of(loser), "pending/elsewhere");
  for (SyncDevice* device : {&loser, &winner}) ASSERT_NO_FATAL_FAILURE(kra_.tell_from(*device));
  ASSERT_NO_FATAL_FAILURE(exchange());
  for (SyncDevice* device : {&loser, &winner}) ASSERT_NO_FATAL_FAILURE(kra_.tell_from(*device));

  const std::vector<std::string> told{won == Answer::Reject ? "04" : "02"};
  EXPECT_EQ(kra_.answers(), told);
  for (SyncDevice* device : {&first_, &second_}) {
    EXPECT_EQ(hold_of(*device), "sent/told here") << device->node();
  }
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
  EXPECT_EQ(rows_or_empty(loser.books().connection, "SELECT kind FROM sync_conflicts"),
            "kind=stale ; ");
}

// An answer given before the books were shared is the first device's to tell:
// the device that joins holds it, with its claim, from the first one's books.
TEST_F(EtimsPurchaseAnswers, AnAnswerGivenBeforeSharingIsToldByTheDeviceThatGaveIt) {
  host_->now = "2024-03-01T09:00:00.000Z";
  ASSERT_TRUE(first_.open() && second_.open()) << first_.failure() << second_.failure();
  ASSERT_NO_FATAL_FAILURE(open_books(first_));
  ASSERT_NO_FATAL_FAILURE(answer(first_, Answer::Reject));
  ASSERT_TRUE(first_.turn_on(true) && second_.turn_on(false))
      << first_.failure() << second_.failure();
  ASSERT_NO_FATAL_FAILURE(exchange());
  EXPECT_EQ(hold_of(first_), "pending/told here");
  EXPECT_EQ(hold_of(second_), "pending/elsewhere");
  for (SyncDevice* device : {&second_, &first_}) ASSERT_NO_FATAL_FAILURE(kra_.tell_from(*device));
  ASSERT_NO_FATAL_FAILURE(exchange());
  EXPECT_EQ(kra_.answers(), std::vector<std::string>{"04"});
  EXPECT_EQ(hold_of(second_), "sent/told here");
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
}

// The device that answered is not opened again: fifteen days on, the other
// tells KRA the answer it took over; the first, back at last, claims its old
// answer again before telling it, loses, and tells nothing.
TEST_F(EtimsPurchaseAnswers, AnAnswerOfADeviceGoneForGoodIsToldFromTheOther) {
  ASSERT_NO_FATAL_FAILURE(settle_pair("2024-03-01T09:00:00.000Z"));
  ASSERT_NO_FATAL_FAILURE(open_books(first_));
  ASSERT_NO_FATAL_FAILURE(exchange());
  ASSERT_NO_FATAL_FAILURE(answer(first_, Answer::Reject));
  ASSERT_NO_FATAL_FAILURE(exchange());
  EXPECT_EQ(hold_of(second_), "pending/elsewhere");
  const auto early = second_.call("etimsTakeOverPurchase", {kInvoice});
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().message,
            "The device that gave this answer was seen in the last 14 days and tells KRA");

  host_->now = "2024-03-16T09:00:00.000Z";
  EXPECT_EQ(hold_of(second_), "pending/stranded");
  ASSERT_NO_FATAL_FAILURE(kra_.tell_from(second_));
  EXPECT_TRUE(kra_.answers().empty());
  const auto taken = second_.call("etimsTakeOverPurchase", {kInvoice});
  ASSERT_TRUE(taken) << taken.error().message;
  EXPECT_EQ((*taken)["kraHold"], "waiting");
  ASSERT_TRUE(second_.drain(relay_, random_, none_)) << second_.failure();
  EXPECT_EQ(hold_of(second_), "pending/told here");
  ASSERT_NO_FATAL_FAILURE(kra_.tell_from(second_));

  EXPECT_EQ(hold_of(first_), "pending/reclaim");
  ASSERT_NO_FATAL_FAILURE(kra_.tell_from(first_));
  ASSERT_TRUE(first_.call("etimsTakeOverPurchase", {kInvoice}));
  ASSERT_NO_FATAL_FAILURE(exchange());
  EXPECT_EQ(hold_of(first_), "sent/told here");
  ASSERT_NO_FATAL_FAILURE(kra_.tell_from(first_));
  EXPECT_EQ(kra_.answers(), std::vector<std::string>{"04"});
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
}

// Alone, with sync off, an answer has no space to wait for: KRA hears it at once.
TEST_F(EtimsPurchaseAnswers, AloneKraHearsTheAnswerAtOnce) {
  host_->now = "2024-03-01T09:00:00.000Z";
  ASSERT_TRUE(first_.open()) << first_.failure();
  ASSERT_NO_FATAL_FAILURE(open_books(first_));
  ASSERT_NO_FATAL_FAILURE(answer(first_, Answer::Paid));
  EXPECT_EQ(hold_of(first_), "pending/told here");
  ASSERT_NO_FATAL_FAILURE(kra_.tell_from(first_));
  EXPECT_EQ(kra_.answers(), std::vector<std::string>{"02"});
  EXPECT_EQ(hold_of(first_), "sent/told here");
}

INSTANTIATE_TEST_SUITE_P(
    BothOrders, EtimsPurchaseDecideSyncTest,
    ::testing::Values(TwiceAnswered{"PaidOnBoth", Answer::Paid, Answer::Paid, false},
                      TwiceAnswered{"PaidOnBothSecondFirst", Answer::Paid, Answer::Paid, true},
                      TwiceAnswered{"BillOnBoth", Answer::Bill, Answer::Bill, false},
                      TwiceAnswered{"BillOnBothSecondFirst", Answer::Bill, Answer::Bill, true},
                      TwiceAnswered{"PaidThenRejected", Answer::Paid, Answer::Reject, false},
                      TwiceAnswered{"RejectedThenPaid", Answer::Paid, Answer::Reject, true},
                      TwiceAnswered{"BillThenRejected", Answer::Bill, Answer::Reject, false},
                      TwiceAnswered{"RejectedThenBill", Answer::Bill, Answer::Reject, true}),
    [](const ::testing::TestParamInfo<TwiceAnswered>& param) { return param.param.name; });

}  // namespace
}  // namespace tavoro::db::test_support
