/*
 * Tests plan_change_reversal, which turns an applied change's receipt into the plan of its undo,
 * on the fixture's database with an engine of canned replies. A test fills changes::Applied with
 * created records, undo entries, groups and guards, and put stores it in ai_changesets beside a
 * fixed stored change. reverse then plans from that row's id, and the test compares the steps as
 * text, the preview or the error. Groups hold indexes into receipt.undo, so moving an undo entry
 * means renumbering them. Replies have to be set before reverse, because the planner asks the
 * engine while it plans.
 */
#include "db/ai/change_reversal.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "changes/proposal_records.hpp"
#include "changes/receipt_records.hpp"
#include "changes/testing/plan_fixture.hpp"
#include "db/ai/testing/fake_engine.hpp"
#include "db/base/store.hpp"
#include "db/base/testing/books_fixture.hpp"

namespace tavoro::db {
namespace {

using changes::AiCreatedRecord;
using changes::Undo;
using core::Json;
using test_support::step_of;

// The step and the table tie a record to its undo entry. One Undo::Created entry covers the
// matching records together, so three invoices of step 0 need a single entry.
AiCreatedRecord created(std::uint64_t step, std::string table, std::string id) {
  AiCreatedRecord record;
  record.table = std::move(table);
  record.id = std::move(id);
  record.step = step;
  return record;
}

// Quantities are in thousandths and signed: 2500 brought in is undone by a discard of 2.5, -1000
// by a return_in of 1. A move with an entry is undone by reversing that entry, as with 750 under
// e-4. With neither a quantity nor an entry it gives no step.
AiCreatedRecord stock_move(std::uint64_t step, std::string id, std::optional<std::int64_t> milli,
                           std::optional<std::string> entry = std::nullopt) {
  AiCreatedRecord record = created(step, "stock_moves", std::move(id));
  record.item_id = "i-1";
  record.quantity_milli = milli;
  record.entry_id = std::move(entry);
  return record;
}

// Method and arguments name the read to repeat, and expected is what it must still answer. args
// has to be a JSON array, since its items become the call's arguments one by one.
changes::Assertion guard(std::string method, std::string_view args, std::string_view expected) {
  const Json list = core::parse_json(args);
  return changes::Assertion{std::move(method),
                            std::vector<Json>(list.begin(), list.end()),
                            core::parse_json(expected),
                            {}};
}

// The restoring step carries the placeholder argument x, enough to recognise it in the planned
// steps. Its guard method and arguments repeat those of an Assertion in receipt.guards, which is
// how a test pairs the two.
Undo restore(std::string method, std::string guard_method, std::string_view guard_args) {
  const Json list = core::parse_json(guard_args);
  return Undo{Undo::Restore{step_of(method, R"(["x"])"), std::move(guard_method),
                            std::vector<Json>(list.begin(), list.end())}};
}

class ChangeReversal : public test_support::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    engine.replies["company"] = core::parse_json(
        R"({"packId":"ke","currency":"KES","fiscalYearStart":"01-01","lockDate":null})");
    engine.replies["getBusinessProfile"] = core::parse_json(R"({"vatRegistered":false})");
    engine.replies["listModules"] = Json::array();
  }

  void put(std::string_view id, std::string_view status, const changes::Applied& receipt) {
    std::string receipt_text;
    changes::write_applied_json(receipt_text, receipt);
    put_text(id, status, receipt_text);
  }

  // Takes the receipt as a raw column value, so a test can store a null or a malformed text. The
  // row says tainted 0 and kinds [] while the record inside says tainted and entry; the undo is
  // expected to follow the record.
  void put_text(std::string_view id, std::string_view status, const SqlValue& receipt) {
    changes::StoredChange stored;
    stored.request.call_id = "call-" + std::string(id);
    stored.request.title = "Tidy up";
    stored.plan.preview.title = "Pay rent";
    stored.plan.preview.tainted = true;
    stored.plan.preview.taint_sources = {changes::AiTaintSource::Import};
    stored.plan.kinds = {"entry"};
    stored.plan.blocks = {"stock"};
    std::string record;
    changes::write_stored_change_json(record, stored);
    const auto put = sql_execute(
        db(),
        "INSERT INTO ai_changesets(id,user_id,call_id,status,class,kinds,tainted,dedup_keys,"
        "preview_hash,record,receipt,created_at) VALUES(?,'device-owner',?,?,'Post','[]',0,'[]',"
        "'h',?,?,'2024-03-01T09:00:00Z')",
        {std::string(id), "call-" + std::string(id), std::string(status), record, receipt});
    ASSERT_TRUE(put) << put.error().message;
  }

  core::Result<changes::Plan> reverse(std::string_view id) {
    // Both of the planner's engine calls go to the one fake, so a reply set for a method answers
    // it whichever call is used.
    return plan_change_reversal(*ctx, AiEngineCalls{engine.call(), engine.call()}, id);
  }

  std::string steps_text(const changes::Plan& plan) {
    std::string text;
    for (const changes::Step& step : plan.steps) {
      text += step.method + Json(step.args).dump() + "\n";
    }
    return text;
  }

  test_support::FakeEngine engine;
};

// One operation per group; the last is undone first, and inside a group the
// last entry first, every created record of a step last first.
TEST_F(ChangeReversal, ReversesTheReceiptsRecordsNewestFirst) {
  changes::Applied receipt;
  receipt.created = {
      created(0, "invoices", "inv-1"),
      created(0, "invoices", "inv-2"),
      created(0, "invoices", "inv-3"),
      created(1, "invoice_payments", "pay-1"),
      stock_move(2, "m-1", 2500),
      stock_move(2, "m-2", -1000),
      stock_move(2, "m-3", 0),
      stock_move(2, "m-4", 750, "e-4"),
      stock_move(2, "m-5", std::nullopt),
      created(3, "assets", "a-1"),
      created(3, "payment_runs", "run-1"),
      created(3, "purchase_orders", "po-1"),
  };
  receipt.undo = {
      Undo{Undo::Created{0, "invoices", "voidInvoice"}},
      Undo{Undo::Created{1, "invoice_payments", "undoInvoicePayment"}},
      Undo{Undo::Created{0, "quotes", "deleteQuote"}},
      Undo{Undo::StockDelta{2}},
      Undo{Undo::NotUndone{"The eTIMS receipt stays signed."}},
      Undo{Undo::Created{3, "assets", "undoAssetEntry"}},
      Undo{Undo::Created{3, "payment_runs", "cancelPaymentRun"}},
      Undo{Undo::Created{3, "purchase_orders", "closePurchaseOrder"}},
  };
  // Walked from the back: group 5, 6, 7 gives the order, the run and the asset. Group 3, 4 notes
  // its fixed reason, then takes the moves from m-5 to m-1. Group 0, 1, 2 finds no quotes record
  // of step 0, then undoes the payment before the invoices.
  receipt.undo_groups = {{0, 1, 2}, {3, 4}, {5, 6, 7}};
  put("chg-1", "applied", receipt);

  const auto plan = reverse("chg-1");
  ASSERT_TRUE(plan) << plan.error().message;
  EXPECT_EQ(steps_text(*plan),
            R"(closePurchaseOrder["po-1",true,"Undo assistant order"]
cancelPaymentRun["run-1","2024-03-01","Undo assistant payment run"]
undoAssetEntry[{"entryId":"a-1","note":"Undo assistant asset movement"}]
reverseEntry["e-4","2024-03-01"]
recordStockMove[{"itemId":"i-1","date":"2024-03-01","kind":"return_in","quantity":0,"note":"Undo assistant movement by inverse quantity","confirmOversell":true}]
recordStockMove[{"itemId":"i-1","date":"2024-03-01","kind":"return_in","quantity":1,"note":"Undo assistant movement by inverse quantity","confirmOversell":true}]
recordStockMove[{"itemId":"i-1","date":"2024-03-01","kind":"discard","quantity":2.5,"note":"Undo assistant movement by inverse quantity","confirmOversell":true}]
undoInvoicePayment["pay-1",null]
voidInvoice["inv-3","Undo assistant change"]
voidInvoice["inv-2","Undo assistant change"]
voidInvoice["inv-1","Undo assistant change"]
)");
  const changes::AiPreview& preview = plan->preview;
  // The title is built from the stored preview, Pay rent, and not from the request's title, Tidy
  // up.
  EXPECT_EQ(preview.title, "Undo Pay rent");
  EXPECT_EQ(preview.summary, "Recorded reversal of this change only");
  EXPECT_EQ(preview.action_class, changes::AiActionClass::Post);
  EXPECT_EQ(preview.classes, std::vector{changes::AiActionClass::Post});
  EXPECT_TRUE(preview.approval_required);
  EXPECT_FALSE(preview.reversible);
  EXPECT_TRUE(preview.tainted);
  EXPECT_EQ(preview.taint_sources, std::vector{changes::AiTaintSource::Import});
  EXPECT_EQ(preview.irreversible, std::vector<std::string>{"The eTIMS receipt stays signed."});
  // Eleven steps at three units each, with no guards to add.
  EXPECT_EQ(preview.step_count, 33U);
  EXPECT_EQ(preview.amount, 0);
  EXPECT_EQ(plan->kinds, std::vector<std::string>{"entry"});
  EXPECT_EQ(plan->blocks, std::vector<std::string>{"stock"});
  EXPECT_EQ(plan->completed_undo, std::vector<std::string>{"chg-1"});
  EXPECT_TRUE(plan->undo.empty());
  EXPECT_TRUE(plan->expected.empty()) << "the trial runs leave the plan's own results alone";
}

// A guard that still holds guards the undo even when its group is left out; a
// group whose record changed since, or that the books refuse, is left out with
// its reason while the other groups are planned.
TEST_F(ChangeReversal, LeavesOutWhatChangedSinceOrNoLongerRuns) {
  // getBill now says paid where its guard expects draft. The getInvoice reply has the same members
  // as its guard in another order and still counts as unchanged.
  engine.replies["getBill"] = core::parse_json(R"({"id":"b-1","status":"paid"})");
  engine.replies["getInvoice"] = core::parse_json(R"({"id":"inv-1","status":"draft"})");
  engine.replies["voidBill"] =
      std::unexpected(core::EngineError{"CONFLICT", "This bill has payments."});
  changes::Applied receipt;
  receipt.created = {created(0, "invoices", "inv-1"), created(2, "bills", "b-2"),
                     created(3, "bills", "b-3")};
  receipt.undo = {
      restore("updateDraftInvoice", "getInvoice", R"(["inv-1"])"),
      Undo{Undo::Created{0, "invoices", "voidInvoice"}},
      restore("updateDraftBill", "getBill", R"(["b-1"])"),
      Undo{Undo::Created{2, "bills", "voidBill"}},
      Undo{Undo::Created{3, "bills", "voidBill"}},
  };
  // Group 2, 3 is left out whole because the guard of its restore fails, and group 4 because
  // voidBill is refused, so both planned steps come from group 0, 1.
  receipt.undo_groups = {{0, 1}, {2, 3}, {4}};
  receipt.guards = {guard("getInvoice", R"(["inv-1"])", R"({"status":"draft","id":"inv-1"})"),
                    guard("getBill", R"(["b-1"])", R"({"id":"b-1","status":"draft"})")};
  put("chg-1", "applied", receipt);

  const auto plan = reverse("chg-1");
  ASSERT_TRUE(plan) << plan.error().message;
  EXPECT_EQ(steps_text(*plan), R"(voidInvoice["inv-1","Undo assistant change"]
updateDraftInvoice["x"]
)");
  ASSERT_EQ(plan->pre.size(), 1U);
  EXPECT_EQ(plan->pre[0].method, "getInvoice");
  // The reasons follow the order of undoing, last group first. The middle group gives the changed
  // record as its one reason, although its voidBill would be refused too.
  EXPECT_EQ(plan->preview.irreversible,
            (std::vector<std::string>{"chg-1: This bill has payments.",
                                      "chg-1: updateDraftBill was changed after this action."}));
  // Two steps at three units and one guard at one: 2 * 3 + 1 = 7. The getBill guard is not
  // counted, since it no longer holds.
  EXPECT_EQ(plan->preview.step_count, 7U);

  // A refusal the apply would meet too refuses the whole undo.
  engine.replies["voidInvoice"] = std::unexpected(core::no_permission("Not yours."));
  // Planned anew from the same row: a CONFLICT costs one group, while a lack of permission ends
  // the planning.
  const auto refused = reverse("chg-1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Not yours.");
}

TEST_F(ChangeReversal, OnlyAReadableAppliedChangeIsReversed) {
  changes::Applied one_step;
  one_step.created = {created(0, "entries", "e-1")};
  one_step.undo = {Undo{Undo::Created{0, "entries", "reverseEntry"}}};
  one_step.undo_groups = {{0}};
  for (std::string_view status : {"proposed", "stale", "failed", "rejected", "undone"}) {
    put(status, status, one_step);
  }
  // Index 7 points past the single undo entry. Such a receipt is refused as a storage error and
  // not undone in part.
  changes::Applied out_of_range = one_step;
  out_of_range.undo_groups = {{0}, {7}};
  put("out-of-range", "applied", out_of_range);
  put_text("no-receipt", "applied", SqlValue());
  put_text("bad-receipt", "applied", std::string(R"({"public_receipt":{}})"));

  // One undo entry reverses the 167 records of step 0, which makes 167 * 3 = 501 units, one over
  // the limit. Without the last record it is 166 * 3 = 498, and the two guards bring it to exactly
  // 500, which still passes.
  changes::Applied many;
  for (std::uint64_t i = 0; i < 167; ++i) many.created.push_back(created(0, "entries", "e"));
  many.undo = one_step.undo;
  many.undo_groups = {{0}};
  put("501-units", "applied", many);
  many.created.pop_back();
  many.guards = {guard("listEntries", "[{}]", "null"), guard("listRules", "[]", "null")};
  put("500-units", "applied", many);

  const std::string storage = "STORAGE_ERROR: " + core::storage_error().message;
  const struct {
    std::string_view id;
    std::string outcome;
  } cases[] = {
      {"proposed", "CONFLICT: Only an applied change can be undone."},
      {"stale", "CONFLICT: Only an applied change can be undone."},
      {"failed", "CONFLICT: Only an applied change can be undone."},
      {"rejected", "CONFLICT: Only an applied change can be undone."},
      {"undone", "CONFLICT: Only an applied change can be undone."},
      {"unknown", "NOT_FOUND: Change not found."},
      {"out-of-range", storage},
      {"no-receipt", storage},
      {"bad-receipt", storage},
      {"501-units", "TOO_LARGE: Undo these changes in smaller groups."},
      {"500-units", "planned 500"},
  };
  for (const auto& c : cases) {
    const auto plan = reverse(c.id);
    EXPECT_EQ(plan ? "planned " + std::to_string(plan->preview.step_count)
                   : plan.error().code + ": " + plan.error().message,
              c.outcome)
        << c.id;
  }
}

}  // namespace
}  // namespace tavoro::db
