// aiDailyDigest: the person's changes applied during one local day of the
// book's zone, in decision order, with the automatic, undone and unreviewed
// ones counted; another person's changes and rejected ones are not theirs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "db/bank/testing/bank_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// Changes are made through the engine's own save and apply calls, with the host clock set
// beforehand, so their decision times come from the code under test. States that a tap does not
// produce are then written straight into ai_changesets.
class DailyDigestTest : public test_support::BankTest {
 public:
  // A change of one till takings entry, applied at the instant; marked as
  // applied without a tap and not reviewed yet when automatic.
  std::string applied_at(std::string_view instant, bool automatic = false) {
    host->now = std::string(instant);
    const Json takings = {
        {"op", "transaction.create"}, {"date", "2024-02-10"},       {"accountId", account("1020")},
        {"amount", "10.00"},          {"direction", "in"},          {"categoryId", account("4000")},
        {"details", "Till"},          {"amount_basis", "inclusive"}};
    // The call id is built from the instant, so each change in a test needs an instant of its own
    // to keep its call id distinct.
    const Json proposed = ok("aiChangeSave", {Json{{"callId", "call-" + std::string(instant)},
                                                   {"title", "Takings"},
                                                   {"operations", Json::array({takings})}}});
    const Json outcome = ok("aiChangeApply", {proposed["id"], proposed["previewHash"], "tap"});
    EXPECT_EQ(outcome["change"]["status"], "applied") << outcome.dump();
    const std::string id = proposed["id"].get<std::string>();
    if (automatic) exec("UPDATE ai_changesets SET auto=1,reviewed=0 WHERE id='" + id + "'");
    return id;
  }

  // Writes the status column alone. The receipt stays, so the digest's query still finds a change
  // marked undone.
  void set_status(const std::string& id, std::string_view status) {
    exec("UPDATE ai_changesets SET status='" + std::string(status) + "' WHERE id='" + id + "'");
  }

  // Flattens a digest to "date applied/automatic/undone/needsReview" followed by the change ids in
  // list order, so one comparison checks counts, membership and order.
  std::string counts(const Json& digest) {
    std::string ids;
    for (const Json& row : digest["changes"]) {
      ids += " " + row["change"]["id"].get<std::string>();
    }
    return digest["date"].get<std::string>() + " " + digest["applied"].dump() + "/" +
           digest["automatic"].dump() + "/" + digest["undone"].dump() + "/" +
           digest["needsReview"].dump() + ids;
  }
};

TEST_F(DailyDigestTest, TheLocalDaysAppliedChangesAreCounted) {
  const std::string late_evening = applied_at("2024-03-01T20:00:00.000Z");    // 23:00 in Nairobi
  const std::string after_midnight = applied_at("2024-03-01T21:30:00.000Z");  // 00:30 next day
  const std::string automatic = applied_at("2024-03-02T08:00:00.000Z", true);
  const std::string tapped = applied_at("2024-03-02T10:00:00.000Z");
  set_status(automatic, "undone");
  exec(
      "UPDATE ai_changesets SET decided_at='2024-03-02T11:00:00.000Z',status='rejected' "
      "WHERE receipt IS NULL");

  const Json day = ok("aiDailyDigest", {"2024-03-02"});
  EXPECT_EQ(day["timeZone"], "Africa/Nairobi");
  // The change of 21:30Z falls on this day because Nairobi is three hours ahead. The undone
  // automatic change counts as applied, automatic and undone, yet waits for no review.
  EXPECT_EQ(counts(day), "2024-03-02 3/1/1/0 " + after_midnight + " " + automatic + " " + tapped);
  const Json& first = day["changes"][0];
  EXPECT_EQ(first["userId"], "device-owner");
  EXPECT_EQ(first["receiptId"], after_midnight);
  EXPECT_EQ(first["attribution"], "AI on behalf of Owner");
  EXPECT_EQ(counts(ok("aiDailyDigest", {"2024-03-01"})), "2024-03-01 1/0/0/0 " + late_evening);

  // `reviewed` is still 0 from applied_at, so restoring the status moves the change from undone to
  // needing review. The 18 characters compared cover the date and the four counts, without the
  // ids.
  set_status(automatic, "applied");
  EXPECT_EQ(counts(ok("aiDailyDigest", {"2024-03-02"})).substr(0, 18), "2024-03-02 3/1/0/1")
      << "applied automatically and not reviewed yet";

  // 21:45Z is 00:45 on the next day in Nairobi, so a date taken from the UTC clock would give
  // 2024-03-01.
  host->now = "2024-03-01T21:45:00.000Z";
  EXPECT_EQ(ok("aiDailyDigest", {})["date"], "2024-03-02") << "today in the book's zone";
  ctx->session_actor = test_support::member_actor({"money.view"});
  EXPECT_EQ(counts(ok("aiDailyDigest", {"2024-03-02"})), "2024-03-02 0/0/0/0")
      << "another person's day";
}

TEST_F(DailyDigestTest, TheDayAndTheZoneMustRead) {
  const struct {
    Json day;
    std::string_view outcome;
  } kCases[] = {
      {"2024-13-01", "INVALID_INPUT: Use a date in YYYY-MM-DD format."},
      {"2024-3-1", "INVALID_INPUT: Use a date in YYYY-MM-DD format."},
      {20240301,
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
      {Json::object(),
       "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
       "greater than zero where required."},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(refusal("aiDailyDigest", {c.day}), c.outcome) << c.day.dump();
  }
  // Chile moves its clocks at midnight: that September day starts at 01:00.
  applied_at("2023-09-03T03:30:00.000Z");  // 23:30 on the day before
  exec("INSERT OR REPLACE INTO meta(key,value) VALUES('business.timezone','America/Santiago')");
  // Before the change the offset is four hours behind, and after it three. The candidates 04:00Z
  // and 03:00Z read as 01:00 and as 23:00 the day before, so neither is midnight.
  EXPECT_EQ(refusal("aiDailyDigest", {"2023-09-03"}),
            "INVALID_INPUT: This day has no local midnight. Choose another date.");
  // The day ends at 04:00Z, the instant of the skip, and so holds the change of 03:30Z. An end
  // worked out with the new offset, 03:00Z, would lose it.
  EXPECT_EQ(ok("aiDailyDigest", {"2023-09-02"})["applied"], 1)
      << "the day before ends where the next begins";
  exec("INSERT OR REPLACE INTO meta(key,value) VALUES('business.timezone','Mars/Olympus')");
  EXPECT_EQ(refusal("aiDailyDigest", {"2024-03-02"}),
            "STORAGE_ERROR: Your books could not be read or saved. Check your storage and try "
            "again.");
}

}  // namespace
}  // namespace tavoro::db
