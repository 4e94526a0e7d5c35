// A sale's fiscal document queued on one device reaches the other with the
// books, open as it was queued. KRA must take it once: the device that queued
// it sends it, and the other holds it as sent elsewhere until the signature
// arrives with the books. Queuing claims the invoice's sale, so two devices
// queuing one invoice apart meet as a conflict and only the winner sends; a
// device held by one that is gone for good takes the document over.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/sync/testing/convergence_checks.hpp"
#include "db/sync/testing/two_devices.hpp"
#include "db/sync_ops/testing/etims_books.hpp"
#include "db/sync_ops/testing/kra_teller.hpp"
#include "db/sync_ops/testing/write_drivers/etims_doc_drivers.hpp"

namespace tavoro::db::test_support {
namespace {

using core::Json;

struct QueuedSale {
  const char* name;
  bool before_sharing;  // queued on the first device's books before the second joined
};

class EtimsSaleSends : public TwoDeviceSyncTest {
 protected:
  // The sale's document as the device's outbox reads it: its state and hold.
  std::string doc_of(SyncDevice& device) {
    const auto docs = device.call("etimsDocs", {Json()});
    if (!docs || docs->size() != 1) return "no one document";
    const Json& doc = docs->at(0);
    const Json hold = doc.value("kraHold", Json());
    return doc["state"].get<std::string>() + "/" +
           (hold.is_null() ? "sent here" : hold.get<std::string>());
  }

  // The first device's books with eTIMS on and a customer to sell to.
  void open_books() {
    open_etims_books(book_);
    book_.keep("customer",
               book_.must("upsertContact", {{{"kind", "customer"}, {"name", "Wanjiru Stores"}}}));
  }

  // An invoice to the customer issued and its sale queued on the first device.
  void queue_sale() { book_.must("etimsEnqueue", {etims_sale(book_, "2024-03-04")}); }

  // The first device's books shared with the second, the two met once.
  void share_books() {
    host_->now = "2024-03-04T09:00:00.000Z";
    ASSERT_TRUE(first_.open() && second_.open()) << first_.failure() << second_.failure();
    open_books();
    ASSERT_TRUE(first_.turn_on(true) && second_.turn_on(false))
        << first_.failure() << second_.failure();
    ASSERT_NO_FATAL_FAILURE(exchange());
  }

  KraTeller kra_;
  DrivenBook book_{first_, *host_};
};

class EtimsSaleSendSyncTest : public EtimsSaleSends,
                              public ::testing::WithParamInterface<QueuedSale> {};

TEST_P(EtimsSaleSendSyncTest, KraTakesTheSaleOnceFromTheDeviceThatQueuedIt) {
  host_->now = "2024-03-04T09:00:00.000Z";
  ASSERT_TRUE(first_.open() && second_.open()) << first_.failure() << second_.failure();
  open_books();
  if (GetParam().before_sharing) queue_sale();
  ASSERT_TRUE(first_.turn_on(true) && second_.turn_on(false))
      << first_.failure() << second_.failure();
  ASSERT_NO_FATAL_FAILURE(exchange());
  if (!GetParam().before_sharing) {
    queue_sale();
    ASSERT_NO_FATAL_FAILURE(exchange());
  }
  EXPECT_EQ(doc_of(first_), "pending_etims/sent here");
  EXPECT_EQ(doc_of(second_), "pending_etims/elsewhere");

  // Each device's runner sends what its outbox offers, the receiving one
  // first, before and after the books meet again.
  for (SyncDevice* device : {&second_, &first_})
    ASSERT_NO_FATAL_FAILURE(kra_.send_sales_from(*device));
  ASSERT_NO_FATAL_FAILURE(exchange());
  for (SyncDevice* device : {&second_, &first_})
    ASSERT_NO_FATAL_FAILURE(kra_.send_sales_from(*device));

  EXPECT_EQ(kra_.sales(), std::vector<std::string>{"INV-0001"});
  EXPECT_EQ(doc_of(first_), "COMPLETED/sent here");
  EXPECT_EQ(doc_of(second_), "COMPLETED/elsewhere");
  EXPECT_EQ(rows_or_empty(second_.books().connection, "SELECT signed_json FROM etims_outbox"),
            rows_or_empty(first_.books().connection, "SELECT signed_json FROM etims_outbox"));
  expect_same_books();
}

// Alone, with sync off, no other device can send it: the outbox offers it at once.
TEST_F(EtimsSaleSends, AloneTheDeviceSendsItsSale) {
  host_->now = "2024-03-04T09:00:00.000Z";
  ASSERT_TRUE(first_.open()) << first_.failure();
  open_books();
  queue_sale();
  EXPECT_EQ(doc_of(first_), "pending_etims/sent here");
  ASSERT_NO_FATAL_FAILURE(kra_.send_sales_from(first_));
  EXPECT_EQ(kra_.sales(), std::vector<std::string>{"INV-0001"});
  EXPECT_EQ(doc_of(first_), "COMPLETED/sent here");
}

// Both devices queue one invoice while apart, and meet in either order.
struct Meeting {
  const char* name;
  bool first_reaches_the_space_first;
};

class EtimsSaleApartSyncTest : public EtimsSaleSends,
                               public ::testing::WithParamInterface<Meeting> {
 protected:
  // The two drain in that order, then each takes in what the other sent.
  void meet(SyncDevice& early, SyncDevice& late) {
    for (SyncDevice* device : {&early, &late})
      ASSERT_TRUE(device->drain(relay_, random_, none_)) << device->failure();
    for (SyncDevice* device : {&early, &late}) {
      device->catch_up(relay_, random_, none_);
      ASSERT_TRUE(device->failure().empty()) << device->failure();
    }
  }

  std::string rejects(SyncDevice& device) {
    return rows_or_empty(device.books().connection, "SELECT tbl,op,error FROM sync_rejects");
  }
};

TEST_P(EtimsSaleApartSyncTest, KraTakesTheSaleOnceFromTheDeviceWhoseClaimTheSpaceTook) {
  ASSERT_NO_FATAL_FAILURE(share_books());
  const Json sale = etims_sale(book_, "2024-03-04");
  ASSERT_NO_FATAL_FAILURE(exchange());

  // Apart, each queues the invoice and holds it until the space has ruled.
  for (SyncDevice* device : {&first_, &second_})
    ASSERT_TRUE(device->must("etimsEnqueue", {sale})) << device->failure();
  EXPECT_EQ(doc_of(first_), "pending_etims/waiting");
  EXPECT_EQ(doc_of(second_), "pending_etims/waiting");
  for (SyncDevice* device : {&first_, &second_})
    ASSERT_NO_FATAL_FAILURE(kra_.send_sales_from(*device));
  EXPECT_TRUE(kra_.sales().empty());

  const bool first_wins = GetParam().first_reaches_the_space_first;
  SyncDevice& winner = first_wins ? first_ : second_;
  SyncDevice& loser = first_wins ? second_ : first_;
  ASSERT_NO_FATAL_FAILURE(meet(winner, loser));
  EXPECT_EQ(doc_of(winner), "pending_etims/sent here");
  EXPECT_EQ(doc_of(loser), "pending_etims/elsewhere");

  for (int pass = 0; pass < 2; ++pass) {
    for (SyncDevice* device : {&loser, &winner})
      ASSERT_NO_FATAL_FAILURE(kra_.send_sales_from(*device));
    ASSERT_NO_FATAL_FAILURE(exchange());
  }
  EXPECT_EQ(kra_.sales(), std::vector<std::string>{"INV-0001"});
  EXPECT_EQ(doc_of(winner), "COMPLETED/sent here");
  EXPECT_EQ(doc_of(loser), "COMPLETED/elsewhere");
  const std::string dump = synced_dump(first_.books().connection);
  EXPECT_TRUE(dump == synced_dump(second_.books().connection))
      << first_difference(dump, synced_dump(second_.books().connection));
  EXPECT_EQ(rejects(winner), "");
  EXPECT_EQ(rejects(loser), "");
  // The person on the device that lost is told its queuing was undone.
  EXPECT_EQ(rows_or_empty(loser.books().connection, "SELECT kind,action FROM sync_conflicts"),
            "action=etims.enqueue kind=stale ; ");
  EXPECT_EQ(rows_or_empty(winner.books().connection, "SELECT kind FROM sync_conflicts"), "");
}

INSTANTIATE_TEST_SUITE_P(Meetings, EtimsSaleApartSyncTest,
                         ::testing::Values(Meeting{"FirstReachesTheSpaceFirst", true},
                                           Meeting{"SecondReachesTheSpaceFirst", false}),
                         [](const ::testing::TestParamInfo<Meeting>& param) {
                           return param.param.name;
                         });

// The device that queued a sale is not opened again. Once nothing has come
// from it for the stranded time, the other device may take the sale over and
// send it; the first, back at last, then sends nothing.
TEST_F(EtimsSaleSends, ADeviceGoneForGoodLeavesItsSaleToBeTakenOver) {
  ASSERT_NO_FATAL_FAILURE(share_books());
  queue_sale();
  ASSERT_NO_FATAL_FAILURE(exchange());
  const std::string id = (*second_.must("etimsDocs", {Json()}))[0]["id"].get<std::string>();

  host_->now = "2024-03-17T09:00:00.000Z";
  EXPECT_EQ(doc_of(second_), "pending_etims/elsewhere");
  const auto early = second_.call("etimsTakeOverDoc", {id});
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().message,
            "The device that queued this document was seen in the last 14 days and sends it to "
            "KRA");

  host_->now = "2024-04-29T09:00:00.000Z";
  EXPECT_EQ(doc_of(second_), "pending_etims/stranded");
  ASSERT_NO_FATAL_FAILURE(kra_.send_sales_from(second_));
  EXPECT_TRUE(kra_.sales().empty());
  const auto taken = second_.call("etimsTakeOverDoc", {id});
  ASSERT_TRUE(taken) << taken.error().message;
  // Sent once the space takes the claim: two devices taking it over apart
  // meet as a conflict like two queuing it.
  EXPECT_EQ((*taken)["kraHold"], "waiting");
  EXPECT_EQ(second_.call("etimsTakeOverDoc", {id}).error().message,
            "This device sends this document to KRA already");
  ASSERT_TRUE(second_.drain(relay_, random_, none_)) << second_.failure();
  EXPECT_EQ(doc_of(second_), "pending_etims/sent here");
  ASSERT_NO_FATAL_FAILURE(kra_.send_sales_from(second_));

  // Back, the first device sends nothing on a claim this old before the space
  // has ruled on it again: it claims the sale anew, loses to the take-over, and
  // reads the other as the sender.
  EXPECT_EQ(doc_of(first_), "pending_etims/reclaim");
  ASSERT_NO_FATAL_FAILURE(kra_.send_sales_from(first_));
  const auto reclaimed = first_.call("etimsTakeOverDoc", {id});
  ASSERT_TRUE(reclaimed) << reclaimed.error().message;
  EXPECT_EQ((*reclaimed)["kraHold"], "waiting");
  ASSERT_NO_FATAL_FAILURE(exchange());
  EXPECT_EQ(doc_of(first_), "COMPLETED/elsewhere");
  ASSERT_NO_FATAL_FAILURE(kra_.send_sales_from(first_));
  EXPECT_EQ(kra_.sales(), std::vector<std::string>{"INV-0001"});
  const std::string dump = synced_dump(first_.books().connection);
  EXPECT_TRUE(dump == synced_dump(second_.books().connection))
      << first_difference(dump, synced_dump(second_.books().connection));
  for (SyncDevice* device : {&first_, &second_})
    EXPECT_EQ(rows_or_empty(device->books().connection, "SELECT tbl,error FROM sync_rejects"), "");
  EXPECT_EQ(rows_or_empty(first_.books().connection, "SELECT kind,action FROM sync_conflicts"),
            "action=etims.take_over kind=stale ; ");
}

// A sale left unsent for days on the device that queued it is claimed again
// before it goes, and goes once the space takes the claim.
TEST_F(EtimsSaleSends, ASaleLeftUnsentForDaysIsClaimedAgainBeforeItIsSent) {
  ASSERT_NO_FATAL_FAILURE(share_books());
  queue_sale();
  ASSERT_NO_FATAL_FAILURE(exchange());
  const std::string id = (*first_.must("etimsDocs", {Json()}))[0]["id"].get<std::string>();
  host_->now = "2024-03-10T09:00:00.000Z";
  EXPECT_EQ(doc_of(first_), "pending_etims/sent here");
  host_->now = "2024-03-12T09:00:00.000Z";
  EXPECT_EQ(doc_of(first_), "pending_etims/reclaim");
  ASSERT_TRUE(first_.call("etimsTakeOverDoc", {id}));
  ASSERT_NO_FATAL_FAILURE(exchange());
  EXPECT_EQ(doc_of(first_), "pending_etims/sent here");
  EXPECT_EQ(doc_of(second_), "pending_etims/elsewhere");
  ASSERT_NO_FATAL_FAILURE(kra_.send_sales_from(first_));
  ASSERT_NO_FATAL_FAILURE(exchange());
  EXPECT_EQ(kra_.sales(), std::vector<std::string>{"INV-0001"});
  expect_same_books();
}

// A till's sale makes its invoice and queues it in one write, which no other
// device can have seen: it goes at once, its claim still unruled. An invoice
// issued by an earlier write waits, as another device may hold it by then.
TEST_F(EtimsSaleSends, ATillSaleGoesAtOnceAndAnEarlierInvoiceWaits) {
  ASSERT_NO_FATAL_FAILURE(share_books());
  const Json till = book_.must("posOpenSession", {{{"till", "Front"},
                                                   {"moneyAccountId", account_id(book_, "1000")},
                                                   {"openingFloat", 5'000},
                                                   {"date", "2024-03-04"}}});
  const Json line = {{"description", "Tea"},
                     {"quantity", 1},
                     {"unitPrice", 1'160},
                     {"taxRateBps", 1'600},
                     {"taxClass", "standard"}};
  const Json cash = {
      {"kind", "cash"}, {"moneyAccountId", account_id(book_, "1000")}, {"amount", 1'160}};
  book_.must("posCheckout", {{{"id", "s-1"},
                              {"sessionId", till["id"]},
                              {"date", "2024-03-04"},
                              {"lines", Json::array({line})},
                              {"tenders", Json::array({cash})},
                              {"etims", Json::object()}}});
  const Json issued = etims_sale(book_, "2024-03-04");
  book_.must("etimsEnqueue", {issued});
  const auto holds = [&] {
    std::string text;
    const std::optional<Json> docs = first_.must("etimsDocs", {Json()});
    if (!docs) return text;
    for (const Json& doc : *docs) {
      const Json hold = doc.value("kraHold", Json());
      text += (hold.is_null() ? std::string("sent here") : hold.get<std::string>()) + ";";
    }
    return text;
  };
  EXPECT_EQ(holds(), "sent here;waiting;");
  ASSERT_NO_FATAL_FAILURE(kra_.send_sales_from(first_));
  EXPECT_EQ(kra_.sales().size(), 1U);
  ASSERT_NO_FATAL_FAILURE(exchange());
  EXPECT_EQ(holds(), "sent here;sent here;");
  ASSERT_NO_FATAL_FAILURE(kra_.send_sales_from(first_));
  ASSERT_NO_FATAL_FAILURE(exchange());
  EXPECT_EQ(kra_.sales().size(), 2U);
  expect_same_books();
}

// A stock movement waiting for KRA is reported by the device that recorded it.
TEST_F(EtimsSaleSends, AStockMoveIsReportedByTheDeviceThatRecordedIt) {
  ASSERT_NO_FATAL_FAILURE(share_books());
  const Json item = book_.must("saveStockItem", {{{"name", "Salt"}, {"unit", "kg"}}});
  const Json move =
      book_.must("recordStockMove", {{{"itemId", item["id"]},
                                      {"date", "2024-03-04"},
                                      {"kind", "purchase"},
                                      {"quantity", 2},
                                      {"unitCost", 1'800},
                                      {"etims", true},
                                      {"paidFromAccountId", account_id(book_, "1020")}}});
  ASSERT_NO_FATAL_FAILURE(exchange());
  const auto hold_on = [&](SyncDevice& device) {
    const auto moves = device.must("stockMoves", {{{"pendingEtims", true}}});
    if (!moves || moves->size() != 1 || (*moves)[0]["id"] != move["id"])
      return moves ? moves->dump() : std::string("?");
    const Json hold = (*moves)[0]["kraHold"];
    return hold.is_null() ? std::string("reported here") : hold.get<std::string>();
  };
  EXPECT_EQ(hold_on(first_), "reported here");
  EXPECT_EQ(hold_on(second_), "elsewhere");
}

// A sale queued on each device apart, the second's at 09:05 before the first's
// of 09:00 reached it: once they meet, both list the documents in the order
// they were queued, whatever each device's own queue positions.
TEST_F(EtimsSaleSends, SalesQueuedApartListInOneOrderOnBothDevices) {
  host_->now = "2024-03-04T09:00:00.000Z";
  ASSERT_TRUE(first_.open() && second_.open()) << first_.failure() << second_.failure();
  open_books();
  ASSERT_TRUE(first_.turn_on(true) && second_.turn_on(false))
      << first_.failure() << second_.failure();
  ASSERT_NO_FATAL_FAILURE(exchange());
  queue_sale();
  host_->now = "2024-03-04T09:05:00.000Z";
  DrivenBook other{second_, *host_};
  other.keep("customer", book_.kept("customer"));
  other.must("etimsEnqueue", {etims_sale(other, "2024-03-04")});
  ASSERT_NO_FATAL_FAILURE(exchange());
  const auto refs = [](SyncDevice& device) {
    std::string listed;
    const auto docs = device.call("etimsDocs", {Json()});
    if (!docs) return docs.error().message;
    for (const Json& doc : *docs) listed += doc["ref"].get<std::string>() + " ";
    return listed;
  };
  const std::string first_order = refs(first_);
  EXPECT_TRUE(first_order.starts_with("INV-0001 ")) << first_order;
  EXPECT_EQ(refs(second_), first_order);
}

INSTANTIATE_TEST_SUITE_P(Queued, EtimsSaleSendSyncTest,
                         ::testing::Values(QueuedSale{"WhileShared", false},
                                           QueuedSale{"BeforeSharing", true}),
                         [](const ::testing::TestParamInfo<QueuedSale>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace tavoro::db::test_support
