// A change as its reader shows it: the fiscal follow-up of its documents as
// the books hold it now, the balances only for a reader who may see money, the
// automatic apply decision only for the reader's own change, and a receipt
// that no longer reads as a damaged book.
#include "db/ai/change_record.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "changes/proposal_records.hpp"
#include "changes/testing/plan_fixture.hpp"
#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Writes the rows the loader reads by direct SQL, so that a test can choose the owner, the receipt
// text and the outbox state freely.
class ChangeRecordTest : public test_support::SalesTest {
 public:
  // The receipt is stored exactly as given, even when it is not JSON. The call id is derived from
  // the change id, so two changes in one test do not share one.
  void put_change(std::string_view id, std::string_view user, const std::string& receipt) {
    changes::StoredChange stored;
    stored.request.call_id = "call-" + std::string(id);
    stored.request.title = "Invoices";
    stored.plan = changes::testing::fixture_plan();
    std::string record;
    changes::write_stored_change_json(record, stored);
    const auto put = sql_execute(
        db(),
        "INSERT INTO ai_changesets(id,user_id,call_id,status,class,kinds,tainted,dedup_keys,"
        "preview_hash,record,receipt,created_at) VALUES(?,?,?,'applied','Post','[]',0,'[]','h',?,"
        "?,'2024-03-01T09:30:00.000Z')",
        {std::string(id), std::string(user), "call-" + std::string(id), record, receipt});
    ASSERT_TRUE(put) << put.error().message;
  }

  // The new seq is one above the highest in the whole outbox, so a later call for the same invoice
  // outranks an earlier one in the loader's query.
  void queue(const std::string& invoice, std::string_view state) {
    const auto put = sql_execute(
        db(),
        "INSERT INTO etims_outbox(id,ref,kind,invoice_id,seq,state,payload_json,subtotal,tax,"
        "created_at,updated_at) VALUES(?1,?1,'sale',?2,(SELECT COALESCE(MAX(seq),0)+1 FROM "
        "etims_outbox),?3,'{}',100,16,'2024-03-01T09:30:00.000Z','2024-03-01T09:30:00.000Z')",
        {"ob-" + std::to_string(++queued), invoice, std::string(state)});
    ASSERT_TRUE(put) << put.error().message;
  }

  // Raised before use, so the rows are named ob-1, ob-2 and so on within one test.
  int queued = 0;
};

TEST_F(ChangeRecordTest, FollowUpsAreReadFromTheBooksAndBalancesShownToWhoMaySeeMoney) {
  const std::string signed_invoice = created(invoice_input(Json::array({line(100)})))["id"];
  const std::string pending_invoice = created(invoice_input(Json::array({line(100)})))["id"];
  const std::string quiet_invoice = created(invoice_input(Json::array({line(100)})))["id"];
  // The third invoice gets no outbox row on purpose, to show that its stored state is kept.
  queue(signed_invoice, "COMPLETED");
  queue(pending_invoice, "PENDING");

  changes::Applied applied;
  applied.public_receipt.entry_ids = {"e-1"};
  applied.public_receipt.balances_after = {{"a-1", 11'600, "2024-03-01"}};
  // The first two stored states differ from what the books hold, so a correct answer proves they
  // were read again. The test adds no movement mv-1, so that effect keeps "queued". The voucher
  // carries the signed invoice's id, yet keeps "sent" because its kind is not looked up.
  applied.after_effects = {{signed_invoice, "invoice", "awaiting_device"},
                           {pending_invoice, "invoice", "awaiting_device"},
                           {quiet_invoice, "invoice", "awaiting_device"},
                           {"mv-1", "stock", "queued"},
                           {signed_invoice, "voucher", "sent"}};
  std::string receipt;
  changes::write_applied_json(receipt, applied);
  put_change("chg-1", "device-owner", receipt);
  // The same receipt under a second owner, so any difference between the two answers comes from
  // the reader.
  put_change("chg-2", "m-1", receipt);

  const auto owner = ai_change_reply(books(), "chg-1");
  ASSERT_TRUE(owner) << owner.error().message;
  std::string states;
  for (const changes::AiAfterEffect& effect : owner->after_effects) states += effect.state + " ";
  // The loop puts a space after each state, hence the one at the end, and the order is that of the
  // stored effects.
  EXPECT_EQ(states, "signed queued awaiting_device queued sent ");
  ASSERT_TRUE(owner->receipt);
  EXPECT_EQ(owner->receipt->balances_after.size(), 1U);

  // From here a member without "money.view" is acting, and chg-2 is that member's own change.
  books().session_actor = test_support::member_actor({"sales.view"});
  const auto clerk = ai_change_reply(books(), "chg-2");
  ASSERT_TRUE(clerk) << clerk.error().message;
  ASSERT_TRUE(clerk->receipt);
  EXPECT_TRUE(clerk->receipt->balances_after.empty());
  EXPECT_EQ(clerk->receipt->entry_ids, applied.public_receipt.entry_ids);
  // Another person's change is shown, never decided for them.
  const auto others = load_ai_change_record(books(), "chg-1", "device-owner");
  ASSERT_TRUE(others) << others.error().message;
  EXPECT_FALSE(others->auto_allowed);
  // chg-1 exists but belongs to the device owner, and the reply looks only among the acting
  // member's changes.
  const auto missing = ai_change_reply(books(), "chg-1");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "Change not found.");
}

TEST_F(ChangeRecordTest, AReceiptThatNoLongerReadsIsADamagedBook) {
  changes::Applied applied;
  std::string receipt;
  changes::write_applied_json(receipt, applied);
  // Cuts the text just before the guards and closes the object again, which drops the guards and
  // whatever was written after them. The loader does not extract guards, so the refusal rests on a
  // member lost behind them.
  const std::string without_guards = receipt.substr(0, receipt.find(",\"guards\"")) + "}";
  put_change("chg-1", "device-owner", "not json");
  put_change("chg-2", "device-owner", without_guards);
  // The first text fails as JSON and the second as a receipt with members gone; both must end in
  // the same error code.
  for (const char* id : {"chg-1", "chg-2"}) {
    const auto read = ai_change_reply(books(), id);
    ASSERT_FALSE(read) << id;
    EXPECT_EQ(read.error().code, "STORAGE_ERROR") << id;
  }
}

}  // namespace
}  // namespace tavoro::db
