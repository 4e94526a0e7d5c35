// The frozen half of a signed reconciliation: the item hash over the declared
// member order, the immutable rows written once per hash in sync groups, and
// the header text.
#include "db/bank/reconciliation/signed_snapshot.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/strict_json.hpp"
#include "db/bank/testing/bank_fixture.hpp"
#include "db/base/write_transaction.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BankTest;

// Fields other than the id and description are fixed, so items built here differ just where a test
// wants them to. The amount of -500 is read back later to show that a stored row returns
// unchanged.
ReconItem snapshot_item(std::string id, std::string description = "line") {
  ReconItem item;
  item.id = std::move(id);
  item.side = ReconSide::Statement;
  item.date = "2024-01-02";
  item.description = std::move(description);
  item.amount = -500;
  item.age_days = 3;
  item.cleared = true;
  return item;
}

// Ties a view to a saved reconciliation and freezes it inside a write. Nothing here signs the
// record: freeze answers the hash and header text, and a test that needs the header in the books
// stores it itself.
class SignedSnapshotTest : public BankTest {
 protected:
  // The save goes through the engine so that the view's id names a real reconciliation and the
  // event chain has an event for the header's heads. The other fields are set by hand, and the
  // items stay empty for the test to fill.
  Reconciliation saved_view() {
    const auto saved = call_with(
        "saveReconciliation",
        {{{"moneyAccountId", account("1020")}, {"asAt", "2024-01-31"}, {"statementBalance", 100}}});
    EXPECT_TRUE(saved);
    Reconciliation view;
    view.id = (*saved)["id"];
    view.money_account_id = account("1020");
    view.as_at = "2024-01-31";
    view.statement_balance = 100;
    view.difference = 100;
    view.status = ReconStatus::Prepared;
    view.prepared_by = "Amina";
    // Warnings and a roll-forward are filled in so that the header test can tell members emptied
    // by the freeze from members that were never set.
    view.warnings = {"An earlier reconciliation for this account is still open"};
    view.roll_forward = RollForward{};
    return view;
  }

  // When txns is given it receives how far the sync context's txn moved during the freeze, which
  // shows the sync groups. If freeze_snapshot fails, its error is passed on and txns keeps its old
  // value.
  core::Result<FrozenSnapshot> freeze(const Reconciliation& view, std::int64_t* txns = nullptr) {
    std::optional<FrozenSnapshot> frozen;
    const auto written = write_transaction(books(), [&](BooksContext& inner) -> core::Status {
      // Read inside the write, so that a move of txn made while the transaction opens is not
      // counted.
      const std::int64_t before =
          test_support::query_int(inner.connection, "SELECT txn FROM tavoro_sync_context");
      auto result = freeze_snapshot(inner, view);
      if (!result) return std::unexpected(result.error());
      if (txns != nullptr) {
        *txns = test_support::query_int(inner.connection, "SELECT txn FROM tavoro_sync_context") -
                before;
      }
      // The callback can answer only a status, so the result leaves through the captured optional.
      // It is filled before success is returned, which the dereference after the write relies on.
      frozen = std::move(*result);
      return {};
    });
    if (!written) return std::unexpected(written.error());
    return std::move(*frozen);
  }
};

TEST_F(SignedSnapshotTest, TheItemHashCoversEveryMemberInDeclaredOrder) {
  // With no items the tag and an empty list are still hashed, so an empty reconciliation has a
  // hash too. The fixed digests pin the member order and the escaping; a change to either would
  // stop new hashes from matching stored ones.
  EXPECT_EQ(snapshot_items_hash({}).value(),
            "2eb0ad9e86d5f9f17d0f4d2db62c9ce0c98448808a1ce64e11c60f2e6fd8e405");
  // A quotation mark and a line feed escaped, a non-ASCII letter as its bytes.
  const ReconItem quoted = snapshot_item("l1", "Say \"hi\"\nCaf\u00e9");
  EXPECT_EQ(snapshot_items_hash({&quoted, 1}).value(),
            "3e352a68b2ba0595145b216e14dac13197e8bfe3bba742d1bca376d8e70c1086");
  ReconItem linked = quoted;
  linked.linked = true;
  // Flipping a single flag must change the hash, or a tick or link changed after signing could
  // pass as the signed item.
  EXPECT_NE(snapshot_items_hash({&linked, 1}).value(), snapshot_items_hash({&quoted, 1}).value());
}

TEST_F(SignedSnapshotTest, FreezingStoresTheItemsOnceAndAHeaderWithoutLists) {
  Reconciliation view = saved_view();
  view.items = {snapshot_item("a"), snapshot_item("b")};
  std::int64_t txns = 0;
  const FrozenSnapshot first = freeze(view, &txns).value();
  // One step before the first item and one after the last: two items fit in a single group.
  EXPECT_EQ(txns, 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliation_snapshot_items"), 2);
  // The same items give the same hash, so the second freeze finds its rows already there and the
  // count stays at 2.
  const FrozenSnapshot again = freeze(view).value();
  EXPECT_EQ(again.hash, first.hash);
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliation_snapshot_items"), 2);

  const auto items = load_snapshot_items(books(), view.id, first.hash).value();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].id, "b");
  EXPECT_EQ(items[1].amount, -500);
  // A hash with no rows under it gives an empty list, not an error, so a caller has to compare the
  // count itself.
  EXPECT_TRUE(load_snapshot_items(books(), view.id, std::string(64, '0')).value().empty());

  const Json header = core::parse_json_refusing_duplicates(first.text).value();
  std::string members;
  // The expected order is not alphabetical, so this also relies on Json keeping members in the
  // order they were written.
  for (const auto& [name, value] : header.items()) members += name + " ";
  EXPECT_EQ(members, "reconciliation itemCount snapshotHash heads ");
  EXPECT_EQ(header["itemCount"], 2);
  EXPECT_EQ(header["snapshotHash"], first.hash);
  ASSERT_EQ(header["heads"].size(), 1u);  // the save's event
  EXPECT_EQ(header["heads"].begin().value()["seq"], 1);
  const Json& signed_record = header["reconciliation"];
  EXPECT_EQ(signed_record.size(), 28u);
  EXPECT_EQ(signed_record.begin().key(), "id");
  EXPECT_EQ(signed_record.back(), Json::array());  // ignored, the last member
  EXPECT_EQ(signed_record["items"], Json::array());
  EXPECT_EQ(signed_record["warnings"], Json::array());
  EXPECT_EQ(signed_record["rollForward"], nullptr);
  EXPECT_EQ(signed_record["preparedBy"], "Amina");
  EXPECT_EQ(signed_record["status"], "prepared");
}

TEST_F(SignedSnapshotTest, ManyItemsFallIntoSyncGroupsAndAHugeHeaderIsRefused) {
  Reconciliation view = saved_view();
  for (int i = 0; i < 4'001; ++i) view.items.push_back(snapshot_item("l" + std::to_string(i)));
  std::int64_t txns = 0;
  // 4,001 items fill two groups of 2,000 and leave one item over, which forces a third group.
  ASSERT_TRUE(freeze(view, &txns));
  EXPECT_EQ(txns, 4);  // before 0, 2,000 and 4,000, and once after
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliation_snapshot_items"), 4'001);

  Reconciliation empty = saved_view();
  // Starts at -1 so that a 0 proves the freeze reported it: without items there is no group and
  // txn does not move.
  std::int64_t none = -1;
  const FrozenSnapshot frozen = freeze(empty, &none).value();
  EXPECT_EQ(none, 0);
  EXPECT_EQ(frozen.hash, snapshot_items_hash({}).value());

  // The notes alone take up the whole limit, so the quotation marks and the other members push the
  // header over it.
  empty.notes = std::string(kMostSnapshotBytes, 'n');
  const auto refused = freeze(empty);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, kSnapshotTooLarge);
}

// A signed reconciliation reads as its header with the frozen items, compared
// with the books until it is locked.
TEST_F(SignedSnapshotTest, ASignedReconciliationReadsAsFrozenAndShowsWhatMovedSince) {
  add_line({.id = "in", .account = "1020", .amount = 100, .date = "2024-01-10"});
  const auto saved = call_with(
      "saveReconciliation",
      {{{"moneyAccountId", account("1020")}, {"asAt", "2024-01-31"}, {"statementBalance", 100}}});
  ASSERT_TRUE(saved);
  const std::string id = (*saved)["id"];
  // Read from the books, so the frozen items are the real ones: the single statement line of 100.
  // The status and preparer are set before freezing because the header keeps them as they stand
  // then.
  Reconciliation view = get_reconciliation(books(), id).value();
  view.status = ReconStatus::Prepared;
  view.prepared_by = "Amina";
  const FrozenSnapshot frozen = freeze(view).value();
  // Stands in for the sign-off call: the status column and the header are written together, as the
  // read below takes the record from the frozen header.
  ASSERT_TRUE(sql_execute(db(),
                          "UPDATE reconciliations SET status='prepared',prepared_by='Amina',"
                          "snapshot_json=? WHERE id=?",
                          {frozen.text, id}));
  Json read = *call_with("getReconciliation", {id});
  EXPECT_EQ(read["status"], "prepared");
  EXPECT_EQ(read["preparedBy"], "Amina");
  ASSERT_EQ(read["items"].size(), 1u);
  EXPECT_EQ(read["items"][0]["id"], "in");
  EXPECT_EQ(read["warnings"], Json::array());
  EXPECT_EQ(read["changedSinceSignOff"], false);

  // Dated inside the reconciled period, so the account's book side no longer agrees with what was
  // signed.
  post("2024-01-20", {{"1020", 40}, {"4000", -40}});
  read = *call_with("getReconciliation", {id});
  EXPECT_EQ(read["changedSinceSignOff"], true);
  EXPECT_EQ(read["warnings"],
            Json::array({"Changed since sign-off. Return it to the preparer to sign again"}));
  ASSERT_EQ(read["items"].size(), 1u);  // still what was signed

  // Locked: never compared with the books; a header counting more items than
  // are kept says so.
  ASSERT_TRUE(
      sql_execute(db(),
                  "UPDATE reconciliations SET status='locked',snapshot_json="
                  "json_set(snapshot_json,'$.itemCount',2,'$.reconciliation.status','locked') "
                  "WHERE id=?",
                  {id}));
  // The posting of 40 is still in the books, yet the flag is false now that the record is locked.
  // The warning comes from the count alone: the header says 2 and one row is kept.
  read = *call_with("getReconciliation", {id});
  EXPECT_EQ(read["changedSinceSignOff"], false);
  EXPECT_EQ(read["warnings"],
            Json::array({"Some saved items of this signed reconciliation are missing or changed"}));

  // A header that does not read is damaged storage.
  for (const std::string_view damage :
       {"json_set(snapshot_json,'$.extra',1)", "json_remove(snapshot_json,'$.heads')",
        "json_set(snapshot_json,'$.reconciliation.bookBalance',9007199254740992)",
        "json_set(snapshot_json,'$.reconciliation.broughtForward',json('null'))"}) {
    // Puts the whole header back first, so that one damage does not pile up on the one before.
    ASSERT_TRUE(sql_execute(db(), "UPDATE reconciliations SET snapshot_json=? WHERE id=?",
                            {frozen.text, id}));
    // The damages are an unknown member, a missing member, a balance of 2^53 and a null
    // broughtForward. Each must refuse the whole read instead of giving a partly filled record.
    ASSERT_TRUE(sql_execute(
        db(), "UPDATE reconciliations SET snapshot_json=" + std::string(damage) + " WHERE id=?",
        {id}));
    const auto refused = call_with("getReconciliation", {id});
    ASSERT_FALSE(refused) << damage;
    EXPECT_EQ(refused.error().code, "STORAGE_ERROR") << damage;
  }
}

}  // namespace
}  // namespace tavoro::db
