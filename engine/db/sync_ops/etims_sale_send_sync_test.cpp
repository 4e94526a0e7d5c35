// A sale's fiscal document queued on one device reaches the other with the
// books, open as it was queued. KRA must take it once: the device that queued
// it sends it, and the other holds it as sent elsewhere until the signature
// arrives with the books.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
