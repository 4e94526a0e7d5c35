// One month of a bank account reconciled the way the bank match screen takes
// it: the statement imported, its lines matched or ticked against the books,
// the bank's own fee booked as the difference, signed off in three steps,
// reopened and signed again, with the event chain whole at the end.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "db/bank/testing/bank_fixture.hpp"
#include "db/bank_links/bank_links.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::BankTest;

// The steps build on each other: the amounts cleared early decide the later differences, and the
// hash of the first signing is compared with the second. A changed amount near the top therefore
// has to be carried through the totals below.
TEST_F(BankTest, AMonthIsReconciledSignedReopenedAndSignedAgain) {
  // The balance is the running one after the line, so the last line's 57,900 is also the closing
  // balance that the reconciliation picks up when none is sent.
  const auto line = [](std::string_view date, std::string_view description, std::int64_t amount,
                       std::int64_t balance) {
    return Json{{"date", date},
                {"description", description},
                {"amount", amount},
                {"balance", balance},
                {"source", "bank.csv"}};
  };
  const Json imported = *call_with(
      "importStatement",
      {Json{{"lines", Json::array({line("2024-01-05", "Till takings", 50'000, 50'000),
                                   line("2024-01-12", "KPLC PREPAID", -2'000, 48'000),
                                   line("2024-01-20", "Wanjiru invoice 12", 10'050, 58'050),
                                   line("2024-01-31", "Ledger fee", -150, 57'900)})},
            {"moneyAccountId", account("1020")},
            {"sourceFileName", "kcb-january.csv"}}});
  ASSERT_EQ(imported["added"], 4);
  // Keyed by description, which works because the four descriptions differ.
  std::map<std::string, std::string> ids;
  const auto waiting = call("listStatementLines", R"(["new"])");
  ASSERT_TRUE(waiting);
  for (const Json& row : *waiting) {
    ids[row["description"].get<std::string>()] = row["id"];
  }

  // Two lines matched to what was booked, one left to tick by hand, and a
  // deposit of the 28th the bank had not yet shown.
  const std::string takings = post("2024-01-05", {{"1020", 50'000}, {"4000", -50'000}});
  const std::string power = post("2024-01-12", {{"1020", -2'000}, {"6200", 2'000}});
  // The bank account is the first line of this entry, so the match below names it as lineNo 1.
  const std::string invoice = post("2024-01-20", {{"1020", 10'050}, {"4000", -10'050}});
  post("2024-01-28", {{"1020", 3'000}, {"4000", -3'000}});
  ASSERT_TRUE(call_with("linkStatementLine",
                        {Json{{"lineId", ids["Till takings"]}, {"entryId", takings}}}));
  ASSERT_TRUE(call_with(
      "createMatchGroup",
      {Json{{"items",
             Json::array({{{"statementLineId", ids["Wanjiru invoice 12"]}, {"amount", 10'050}},
                          {{"entryId", invoice}, {"lineNo", 1}, {"amount", 10'050}}})}}}));

  // The statement's closing balance on its last day is the balance to match.
  Json recon = *call_with("saveReconciliation",
                          {Json{{"moneyAccountId", account("1020")}, {"asAt", "2024-01-31"}}});
  const Json id = recon["id"];
  EXPECT_EQ(recon["statementBalance"], 57'900);
  // The books hold 50,000 - 2,000 + 10,050 + 3,000 = 61,050. The two matched pairs clear 50,000 +
  // 10,050 = 60,050, and 57,900 - 60,050 leaves -2,150: the power payment of -2,000 and the fee of
  // -150.
  EXPECT_EQ(recon["bookBalance"], 61'050);
  EXPECT_EQ(recon["clearedTotal"], 60'050);
  EXPECT_EQ(recon["difference"], -2'150);

  // A book item's id is the entry id, a colon and the line number. Both sides of the power payment
  // are ticked, but it counts once: the cleared total falls by 2,000 to 58,050, and 57,900 -
  // 58,050 = -150.
  recon = *call_with(
      "clearReconItems",
      {Json{
          {"reconciliationId", id},
          {"items",
           Json::array({{{"side", "statement"}, {"itemId", ids["KPLC PREPAID"]}, {"cleared", true}},
                        {{"side", "book"}, {"itemId", power + ":1"}, {"cleared", true}}})}}});
  EXPECT_EQ(recon["difference"], -150);
  // Booking the fee takes 150 off both the cleared total and the book balance. The remaining gap,
  // 60,900 - 57,900 = 3,000, is the deposit of the 28th, which may stay uncleared while the
  // difference is 0.
  recon = *call_with("bookReconDifference", {Json{{"reconciliationId", id},
                                                  {"accountId", account("6900")},
                                                  {"note", "January ledger fee"}}});
  EXPECT_EQ(recon["difference"], 0);
  EXPECT_EQ(recon["clearedTotal"], 57'900);
  EXPECT_EQ(recon["bookBalance"], 60'900);

  // The current settings are read and sent back with two switches changed, so the other values
  // stay as they were.
  Json settings = *call("defaultReconSettings");
  settings["signOff"] = true;
  settings["requireSeparateReviewer"] = true;
  ASSERT_TRUE(call_with("setReconSettings", {settings}));
  const auto sign = [&](std::string_view status, std::string_view name,
                        std::optional<std::string> note = std::nullopt) {
    Json input = {{"reconciliationId", id}, {"status", status}, {"name", name}};
    if (note) input["note"] = *note;
    return call_with("signReconciliation", {input});
  };
  ASSERT_TRUE(sign("prepared", "Amina Otieno"));
  // Names are compared without regard to case or repeated spaces, so this counts as the preparer
  // reviewing their own work. It is refused for want of a note, and the same call with one goes
  // through.
  EXPECT_EQ(
      error_with("signReconciliation",
                 {{{"reconciliationId", id}, {"status", "reviewed"}, {"name", "amina  otieno"}}}),
      "A separate reviewer is requested. Add a note to record an override");
  ASSERT_TRUE(sign("reviewed", "amina  otieno", "Baraka is away this month"));
  // The preparer may lock: the separate reviewer rule does not stop the same name at this step.
  // The reviewer's name is kept as typed, double space included.
  const auto locked = sign("locked", "Amina Otieno");
  ASSERT_TRUE(locked) << locked.error().message;
  EXPECT_EQ((*locked)["status"], "locked");
  EXPECT_EQ((*locked)["reviewedBy"], "amina  otieno");
  // Counted over the whole table, which holds just this reconciliation's rows under one hash so
  // far.
  const std::int64_t frozen = count("SELECT COUNT(*) FROM reconciliation_snapshot_items");
  EXPECT_EQ(frozen, static_cast<std::int64_t>((*locked)["items"].size()));
  const std::string signed_hash =
      rows_text("SELECT json_extract(snapshot_json,'$.snapshotHash') AS h FROM reconciliations");

  // Balanced and otherwise ordinary, but it touches the reconciled account on the 25th, before the
  // locked date of the 31st. Its refusal also keeps the books unchanged for the second signing.
  const Json late = {{"date", "2024-01-25"},
                     {"memo", "Forgotten takings"},
                     {"source", "manual"},
                     {"lines",
                      {{{"accountId", account("1020")}, {"amount", 700}},
                       {{"accountId", account("4000")}, {"amount", -700}}}}};
  EXPECT_EQ(error_with("postEntry", {late, nullptr}), std::string(kSignedOffMatch));

  // Answers a list of the reconciliations it reopened, here one. Reopening also moves sign_epoch
  // to 1.
  const Json reopened = *call_with("unreconcile", {id, "fee under query"});
  ASSERT_EQ(reopened.size(), 1u);
  EXPECT_EQ(reopened[0]["status"], "draft");
  EXPECT_EQ(reopened[0]["difference"], 0) << "ticks and the booked difference are kept";
  EXPECT_EQ(rows_text("SELECT sign_epoch,status FROM reconciliations"), "1 draft");

  // The ticks and the booked fee survived the reopening, so the items hash as before: the frozen
  // rows are reused and their count does not grow.
  ASSERT_TRUE(sign("prepared", "Amina Otieno"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM reconciliation_snapshot_items"), frozen);
  EXPECT_EQ(
      rows_text("SELECT json_extract(snapshot_json,'$.snapshotHash') AS h FROM reconciliations"),
      signed_hash);
  // The refused review left no event, as a single review follows the first prepare. Reopening adds
  // an unlock and takes nothing away, so both signings remain in the chain.
  EXPECT_EQ(bank_events(),
            "statement.import; match; link; match; statement-balance; clear-batch; "
            "book-difference; settings; prepare; review; lock; unlock; prepare");

  const auto report = call("verifyReconChain");
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ((*report)["ok"], true) << report->dump();

  // Someone edits the file outside the engine: the check finds it, and once
  // acknowledged it is answered for.
  ASSERT_TRUE(sql_execute(db(), "UPDATE reconciliations SET book_balance=book_balance+1"));
  // The direct update changed the stored balance from 60,900 to 60,901 without an event, so the
  // record no longer agrees with its signed snapshot.
  const Json tampered = *call("verifyReconChain");
  EXPECT_FALSE(tampered["ok"].get<bool>());
  EXPECT_EQ(tampered["snapshotMismatches"], Json::array({id}));
  // Acknowledging does not undo the edit: the balance stays altered, and the check passes because
  // that one finding is now on record.
  EXPECT_EQ((*call("acknowledgeReconEvidence"))["acknowledged"], 1);
  EXPECT_EQ((*call("verifyReconChain"))["ok"], true);
}

}  // namespace
}  // namespace tavoro::db
