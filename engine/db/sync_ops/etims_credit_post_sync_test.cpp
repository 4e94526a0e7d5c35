// A credit note KRA signed while the books were closed, booked once they
// reopened on two devices apart: both bookings claim the one fiscal document,
// so the space takes the first to reach it, the other device undoes its entry
// and lists why, and the invoice's customer is credited once on both.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/sync/testing/two_devices.hpp"
#include "db/sync_ops/testing/etims_books.hpp"
#include "db/sync_ops/testing/write_drivers/etims_purchase_drivers.hpp"

namespace tavoro::db::test_support {
namespace {

using core::Json;

class EtimsCreditPostSyncTest : public TwoDeviceSyncTest {
 protected:
  // A credit note of INV-0001 that KRA signed while the books were closed,
  // held back from them until they reopened, on both devices of a settled pair.
  void signed_in_closed_books() {
    ASSERT_NO_FATAL_FAILURE(settle_pair("2026-03-20T09:00:00.000Z"));
    DrivenBook book(first_, *host_);
    open_etims_books(book);
    book.keep("customer",
              book.must("upsertContact", {{{"kind", "customer"}, {"name", "Wanjiru Stores"}}}));
    const Json sale = etims_sale(book, "2024-03-04");
    const Json signed_sale = book.must("etimsEnqueue", {sale});
    book.must("etimsCompleteDoc", {signed_sale["id"], {{"signed", fixture_signature("KRACU-8")}}});
    credit_ = book.must("etimsEnqueue", {credit_of(sale, "CN-0102", "2024-03-05")});
    book.must("setLockDate", {"2024-03-06", nullptr});
    const Json unposted =
        book.must("etimsCompleteDoc", {credit_["id"], {{"signed", fixture_signature("KRACU-9")}}});
    ASSERT_EQ(unposted["errorCode"], "unposted");
    book.must("setLockDate", {nullptr, "Book the credit note KRA signed"});
    ASSERT_NO_FATAL_FAILURE(exchange());
  }

  Json credit_;
};

TEST_F(EtimsCreditPostSyncTest, BookedOnBothDevicesApartItStandsOnce) {
  ASSERT_NO_FATAL_FAILURE(signed_in_closed_books());
  const Json& credit = credit_;

  for (SyncDevice* device : {&first_, &second_}) {
    const auto posted = device->call("etimsPostCreditNote", {credit["id"]});
    ASSERT_TRUE(posted) << device->node() << ": " << posted.error().message;
  }
  ASSERT_NO_FATAL_FAILURE(exchange());
  ASSERT_NO_FATAL_FAILURE(exchange());

  // What the credit note takes off the receivable in the journal, its undoing
  // included, and off the invoice.
  constexpr std::string_view kCredited =
      "SELECT (SELECT credited FROM invoices) AS credited, (SELECT -sum(l.amount) FROM "
      "entry_lines l JOIN entries e ON e.id=l.entry_id JOIN accounts a ON a.id=l.account_id WHERE "
      "a.code='1100' AND e.memo LIKE "
      "'%KRACU-9%') AS booked";
  const std::string expected = "booked=116 credited=116 ; ";
  const std::string on_a = rows_or_empty(first_.books().connection, std::string(kCredited));
  EXPECT_EQ(on_a, expected);
  EXPECT_EQ(rows_or_empty(second_.books().connection, std::string(kCredited)), on_a);
  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
  // The device whose booking reached the space second lists the conflict.
  EXPECT_EQ(rows_or_empty(first_.books().connection, "SELECT kind FROM sync_conflicts"), "");
  EXPECT_NE(rows_or_empty(second_.books().connection, "SELECT kind FROM sync_conflicts"), "");
}

// The device whose booking loses booked first and the winner's arrives later:
// the signed document's row takes nothing from the winner's booking that it
// does not already hold, so nothing is skipped and both books keep one row.
TEST_F(EtimsCreditPostSyncTest, BookedApartAtDifferentTimesBothKeepTheSameSignedDocument) {
  ASSERT_NO_FATAL_FAILURE(signed_in_closed_books());
  const Json& credit = credit_;

  host_->now = "2026-03-21T08:00:00.000Z";
  ASSERT_TRUE(second_.call("etimsPostCreditNote", {credit["id"]}));
  host_->now = "2026-03-21T10:00:00.000Z";
  ASSERT_TRUE(first_.call("etimsPostCreditNote", {credit["id"]}));
  ASSERT_NO_FATAL_FAILURE(exchange());
  ASSERT_NO_FATAL_FAILURE(exchange());

  EXPECT_EQ(synced_dump(second_.books().connection), synced_dump(first_.books().connection));
  for (SyncDevice* device : {&first_, &second_}) {
    EXPECT_EQ(rows_or_empty(device->books().connection,
                            "SELECT kind FROM sync_conflicts WHERE kind='superseded_edit'"),
              "")
        << device->node();
  }
  EXPECT_NE(rows_or_empty(second_.books().connection, "SELECT kind FROM sync_conflicts"), "");
}

}  // namespace
}  // namespace tavoro::db::test_support
