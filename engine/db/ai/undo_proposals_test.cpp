// Undoing applied changes through the entry against a real book: one change,
// a whole turn, and the numbering of undo changes after rejections.
#include "db/ai/undo_proposals.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "changes/proposal_records.hpp"
#include "db/ai/change_store.hpp"
#include "db/ai/testing/change_fixture.hpp"
#include "db/sync/testing/sync_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class UndoProposals : public test_support::ChangeTest {
 public:
  // The entry the change's receipt lists, and the entry reversing it if any.
  std::string entry_of(const Json& change) { return change["receipt"]["entryIds"][0]; }

  std::string reversal_of(const std::string& entry) {
    return rows_text("SELECT id FROM entries WHERE reverses_id=?", {entry});
  }

  std::vector<changes::Step> undo_steps(const Json& change) {
    const auto stored =
        load_stored_change(books(), change["id"].get<std::string>(), core::kDeviceOwnerId);
    EXPECT_TRUE(stored) << stored.error().message;
    return stored ? stored->plan.steps : std::vector<changes::Step>{};
  }
};

TEST_F(UndoProposals, AnAppliedChangeIsUndoneByApplyingItsUndoChange) {
  const Json change = apply(propose("call-1"));
  const std::string entry = entry_of(change);

  const Json undo = ok("aiChangeUndo", {change["id"]});
  EXPECT_EQ(undo["status"], "proposed");
  EXPECT_EQ(undo["undoOf"], Json::array({change["id"]}));
  EXPECT_EQ(undo["request"]["callId"], "undo:" + change["id"].get<std::string>());
  EXPECT_EQ(undo["request"]["title"], "Undo Takings");
  EXPECT_EQ(undo["request"]["operations"], change["request"]["operations"]);
  EXPECT_EQ(undo["preview"]["title"], "Undo " + change["preview"]["title"].get<std::string>());
  EXPECT_EQ(undo["preview"]["summary"], "Recorded reversal of this change only");
  ASSERT_EQ(undo_steps(undo).size(), 1U);
  EXPECT_EQ(Json(undo_steps(undo)[0].args).dump(), R"([")" + entry + R"(","2024-03-01"])");
  EXPECT_EQ(reversal_of(entry), "") << "proposing the undo changes no record";

  EXPECT_EQ(ok("aiChangeUndo", {change["id"]})["id"], undo["id"]) << "one open undo change";
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_changesets"), 2);

  const Json undone = apply(undo);
  EXPECT_EQ(undone["status"], "applied");
  EXPECT_EQ(status_of(change), "undone");
  EXPECT_NE(reversal_of(entry), "");
  EXPECT_EQ(ok("aiChangeUndo", {change["id"]})["id"], undo["id"]);

  const Json nothing = ok("aiChangeUndo", {undo["id"]});
  EXPECT_EQ(nothing["preview"]["title"], "Nothing to undo") << "an undo change reverses nothing";
  EXPECT_EQ(nothing["preview"]["summary"],
            "No records will change. See Not undone for the reasons.");
  EXPECT_EQ(refusal("aiChangeUndo", {Json("nope")}), "NOT_FOUND: Change not found.");
  const Json proposed = propose("call-2");
  EXPECT_EQ(refusal("aiChangeUndo", {proposed["id"]}),
            "CONFLICT: Only an applied change can be undone.");
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_changesets"), 4);
}

// A device keeps the assistant changes it made, so once its books are shared
// a change unknown here is named as another device's, with where to undo it;
// another person's change on this device stays simply not found.
TEST_F(UndoProposals, AChangeMadeOnAnotherDeviceIsUndoneWhereItWasMade) {
  const Json mine = apply(propose("call-1"));
  const std::string not_found = "NOT_FOUND: " + std::string(kChangeNotFound);
  const std::string elsewhere = "NOT_FOUND: " + std::string(kChangeOfAnotherDevice);
  const auto as_someone_else = [&](const Json& id) {
    ctx->session_actor = test_support::member_actor({"ai.use"});
    const std::string said = refusal("aiChangeUndo", {id});
    ctx->session_actor.reset();
    return said;
  };
  EXPECT_EQ(refusal("aiChangeUndo", {Json("made-on-a")}), not_found) << "books of one device";
  ok("syncTurnOn", {test_support::turn_on_json(false)});
  EXPECT_EQ(refusal("aiChangeUndo", {Json("made-on-a")}), elsewhere);
  EXPECT_EQ(as_someone_else(mine["id"]), not_found);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ai_changesets"), 1);
}

TEST_F(UndoProposals, ATurnIsUndoneNewestChangeFirst) {
  const Json first = apply(propose("call-a", "First", "turn-1", Json::array({takings("100.00")})));
  const Json second = apply(propose("call-b", "Second", "turn-1", Json::array({takings("40.00")})));
  propose("call-c", "Not applied", "turn-1");

  const Json undo = ok("aiTurnUndo", {"turn-1"});
  EXPECT_EQ(undo["request"]["callId"], "undo-turn:turn-1");
  EXPECT_EQ(undo["request"]["title"], "Undo this turn");
  EXPECT_EQ(undo["request"]["turnId"], "turn-1");
  EXPECT_EQ(undo["preview"]["title"], "Undo this turn");
  EXPECT_EQ(undo["undoOf"], Json::array({second["id"], first["id"]}));
  const std::vector<changes::Step> steps = undo_steps(undo);
  ASSERT_EQ(steps.size(), 2U);
  EXPECT_EQ(steps[0].args[0], entry_of(second));
  EXPECT_EQ(steps[1].args[0], entry_of(first));

  apply(undo);
  EXPECT_EQ(status_of(first), "undone");
  EXPECT_EQ(status_of(second), "undone");
  EXPECT_NE(reversal_of(entry_of(first)), "");
  EXPECT_NE(reversal_of(entry_of(second)), "");
  EXPECT_EQ(ok("aiTurnUndo", {"turn-1"})["id"], undo["id"]) << "one undo change per turn";

  EXPECT_EQ(refusal("aiTurnUndo", {"turn-2"}),
            "NOT_FOUND: No applied changes were found for this turn.");
  const Json only = apply(propose("call-d", "Only", "turn-2"));
  const Json one = ok("aiTurnUndo", {"turn-2"});
  EXPECT_EQ(one["request"]["title"], "Undo this turn");
  EXPECT_EQ(one["preview"]["title"], "Undo " + only["preview"]["title"].get<std::string>())
      << "a turn of one change is titled as that change's undo";
  ok("aiChangeReject", {one["id"]});
  EXPECT_EQ(ok("aiTurnUndo", {"turn-2"})["status"], "rejected") << "even once rejected";
  EXPECT_EQ(refusal("aiTurnUndo", {" "}),
            "INVALID_INPUT: Enter a value within the allowed length.");
}

// Each undo change of a change after the earlier ones were rejected is
// numbered on, also when the change's id is not ASCII.
TEST_F(UndoProposals, RejectedUndoChangesAreNumberedOnWhateverTheIdsCharacters) {
  ctx->host_id_source = [n = 0]() mutable {
    char text[32];
    std::snprintf(text, sizeof text, "änderung-%03d", ++n);
    return std::string(text);
  };
  const Json change = apply(propose("call-1"));
  const std::string id = change["id"];
  ASSERT_NE(id.find("ä"), std::string::npos);
  for (const std::string suffix : {"", ":2", ":3"}) {
    const Json undo = ok("aiChangeUndo", {change["id"]});
    EXPECT_EQ(undo["request"]["callId"], "undo:" + id + suffix);
    EXPECT_EQ(ok("aiChangeReject", {undo["id"]})["status"], "rejected");
  }
  EXPECT_EQ(status_of(change), "applied") << "rejecting its undo changes leaves it applied";
}

}  // namespace
}  // namespace tavoro::db
