/*
 * Runs the dimension commands by method name on a book with the dimensions module on, and compares
 * replies, errors, the resulting list and the audit count. The save rules are a table of cases,
 * each run on a fresh book: the leading saves set the scene and must pass, the last is the one
 * judged. The other tests cover the stored reply, batches, list filters and the branch scope of a
 * session. Lists are compared as short strings, so a failure shows the whole state at once.
 */
#include "db/books/dimensions/dimension_commands.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;
using test_support::DispatchTest;

class DimensionCommandsTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    set_module("dimensions", true);
  }

  // Every dimension in list order as "kind:code", "*" after the default and
  // "~" after an archived one, joined by spaces.
  std::string rows() {
    const auto listed = call("listDimensions");
    // A failed read returns its message in place of the rows, so the comparison fails with the
    // cause in view.
    if (!listed) return listed.error().message;
    std::string text;
    for (const Json& row : *listed) {
      if (!text.empty()) text += ' ';
      text += row["kind"].get<std::string>() + ":" + row["code"].get<std::string>();
      if (row["isDefault"].get<bool>()) text += '*';
      if (row["archived"].get<bool>()) text += '~';
    }
    return text;
  }

  void fresh_book(bool module_on) {
    // The old context goes before the host is replaced, and SetUp then builds a new book, so ids
    // and codes of one case cannot clash with those of the next.
    ctx.reset();
    host = std::make_shared<test_support::FixedHost>();
    DispatchTest::SetUp();
    set_module("dimensions", module_on);
  }

  // "ok" or the error as "CODE message".
  std::string outcome(const core::Result<Json>& reply) {
    return reply ? "ok" : reply.error().code + " " + reply.error().message;
  }
};

struct SaveCase {
  std::string_view name;
  std::vector<std::string_view> saves;  // saveDimension arguments; all but the last must pass
  std::string last;                     // the last save's outcome
  // In the form of rows(). Empty means an empty table after a refusal, but after an ok it means
  // the table is not compared.
  std::string_view rows;                // the table afterwards
  bool module_on = true;
};

TEST_F(DimensionCommandsTest, SaveRulesAndTheDefaultBranch) {
  // Both strings are named because the cases hold views of them, and a temporary would be gone
  // before the loop reads it. The limit is 64 bytes, so one is just inside and the other just
  // over.
  const std::string too_long =
      R"({"kind":"branch","name":"X","code":")" + std::string(65, 'A') + R"("})";
  const std::string longest =
      R"({"kind":"branch","name":"X","code":")" + std::string(64, 'A') + R"("})";
  // The default mark follows a few rules. The first branch takes it unasked, and an active branch
  // that asks takes it from the holder. When the holder is archived, the mark passes by code and
  // not by age: C is saved first, then A, then B as the default, and archiving B marks A. Where no
  // active branch is left there is no mark, and the next active branch saved takes it. The
  // expected rows are in list order, by kind and then by code, with HQ before hq.
  const SaveCase cases[] = {
      {"the first branch becomes the default unasked",
       {R"({"kind":"branch","code":"HQ","name":"Head office"})"},
       "ok",
       "branch:HQ*"},
      {"a default asked for moves the mark",
       {R"({"id":"a","kind":"branch","code":"A","name":"A"})",
        R"({"id":"b","kind":"branch","code":"B","name":"B","isDefault":true})"},
       "ok",
       "branch:A branch:B*"},
      {"archiving the default passes the mark to the first active branch by code",
       {R"({"id":"c","kind":"branch","code":"C","name":"C"})",
        R"({"id":"a","kind":"branch","code":"A","name":"A"})",
        R"({"id":"b","kind":"branch","code":"B","name":"B","isDefault":true})",
        R"({"id":"b","kind":"branch","code":"B","name":"B","archived":true})"},
       "ok",
       "branch:A* branch:B~ branch:C"},
      {"archiving the only branch leaves no default until another branch is saved",
       {R"({"id":"a","kind":"branch","code":"A","name":"A"})",
        R"({"id":"a","kind":"branch","code":"A","name":"A","archived":true})",
        R"({"id":"z","kind":"branch","code":"Z","name":"Z"})"},
       "ok",
       "branch:A~ branch:Z*"},
      {"an archived branch is never the default, whatever was asked",
       {R"({"id":"a","kind":"branch","code":"A","name":"A","archived":true,"isDefault":true})"},
       "ok",
       "branch:A~"},
      {"restoring an archived default with its mark takes the mark back",
       {R"({"id":"a","kind":"branch","code":"A","name":"A"})",
        R"({"id":"b","kind":"branch","code":"B","name":"B","isDefault":true})",
        R"({"id":"b","kind":"branch","code":"B","name":"B","archived":true})",
        R"({"id":"b","kind":"branch","code":"B","name":"B","archived":false,"isDefault":true})"},
       "ok",
       "branch:A branch:B*"},
      {"absent flags keep the stored ones",
       {R"({"id":"a","kind":"branch","code":"A","name":"A"})",
        R"({"id":"b","kind":"branch","code":"B","name":"B","archived":true})",
        R"({"id":"b","kind":"branch","code":"B2","name":"Renamed"})",
        R"({"id":"a","kind":"branch","code":"A","name":"A again"})"},
       "ok",
       "branch:A* branch:B2~"},
      {"a project cannot be the default",
       {R"({"kind":"project","code":"ROOF","name":"Roof","isDefault":true})"},
       "INVALID_INPUT Only a branch can be the default",
       ""},
      {"a project saved while the module is on",
       {R"({"kind":"project","code":"ROOF","name":"Roof","isDefault":false})"},
       "ok",
       "project:ROOF"},
      {"a department needs the module",
       {R"({"kind":"department","code":"OPS","name":"Operations"})"},
       "MODULE_OFF Switch on Branches and projects in Settings to make changes",
       "",
       false},
      {"a branch does not",
       {R"({"kind":"branch","code":"HQ","name":"Head office"})"},
       "ok",
       "branch:HQ*",
       false},
      {"codes differing only in case are two codes",
       {R"({"kind":"branch","code":"HQ","name":"Head office"})",
        R"({"kind":"branch","code":"hq","name":"Harbour"})"},
       "ok",
       "branch:HQ* branch:hq"},
      {"a code is used once per kind, trimmed",
       {R"({"kind":"branch","code":"HQ","name":"Head office"})",
        R"({"kind":"project","code":"HQ","name":"New head office"})",
        R"({"kind":"branch","code":" HQ ","name":"Harbour"})"},
       "INVALID_INPUT This code is already used",
       "branch:HQ* project:HQ"},
      {"a dimension may keep its own code",
       {R"({"id":"a","kind":"branch","code":"A","name":"A"})",
        R"({"id":"a","kind":"branch","code":"A","name":"Renamed"})"},
       "ok",
       "branch:A*"},
      {"a code with blanks around it is stored trimmed",
       {R"({"kind":"branch","code":"  B1\t","name":"Town"})"},
       "ok",
       "branch:B1*"},
      {"a kind never changes",
       {R"({"id":"d","kind":"department","code":"OPS","name":"Operations"})",
        R"({"id":"d","kind":"branch","code":"OPS","name":"Operations"})"},
       "INVALID_INPUT Branches, departments and projects can't change into each other. Add a new "
       "one instead",
       "department:OPS"},
      {"a code of 64 bytes is kept", {longest}, "ok", ""},
      {"a code of 65 is too long",
       {too_long},
       "INVALID_INPUT This text is too long. Shorten it and try again.",
       ""},
      {"a blank code",
       {R"({"kind":"branch","code":"  ","name":"Town"})"},
       "INVALID_INPUT Enter a dimension code",
       ""},
      {"a blank name",
       {R"({"kind":"branch","code":"T","name":"\t "})"},
       "INVALID_INPUT Enter a dimension name",
       ""},
      {"an unknown member",
       {R"({"kind":"branch","code":"T","name":"Town","colour":"red"})"},
       "INVALID_INPUT " + std::string(core::kCheckFields),
       ""},
      {"an unknown kind",
       {R"({"kind":"region","code":"T","name":"Town"})"},
       "INVALID_INPUT " + std::string(core::kCheckFields),
       ""},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_book(c.module_on);
    // Writing i + 1 < size avoids subtracting from an unsigned size. A failure here stops the
    // whole test, as the last save would then be judged on the wrong book.
    for (std::size_t i = 0; i + 1 < c.saves.size(); ++i) {
      ASSERT_EQ(outcome(call("saveDimension", "[" + std::string(c.saves[i]) + "]")), "ok") << i;
    }
    // Taken after the leading saves, so that any growth comes from the last one, which must add
    // nothing when it is refused.
    const std::int64_t audits = count("SELECT count(*) FROM audit_log");
    EXPECT_EQ(outcome(call("saveDimension", "[" + std::string(c.saves.back()) + "]")), c.last);
    if (c.last != "ok") {
      EXPECT_EQ(count("SELECT count(*) FROM audit_log"), audits);
    }
    // The 64-byte code passes with empty rows, so its long listing is left out of the comparison.
    if (!c.rows.empty() || c.last != "ok") {
      // Cases run with the module off get it switched on first, so that all are listed alike.
      set_module("dimensions", true);
      EXPECT_EQ(rows(), c.rows);
    }
  }
}

TEST_F(DimensionCommandsTest, SaveAnswersTheStoredRowAndAudits) {
  // Fixes the next id the host hands out, so the whole reply can be compared as text, member order
  // included.
  host->next_id_override = "b-new";
  const auto saved = call("saveDimension", R"([{"kind":"branch","code":" B1 ","name":"Town"}])");
  ASSERT_TRUE(saved) << saved.error().message;
  // The code is trimmed, and as the first branch it has the mark without asking.
  EXPECT_EQ(saved->dump(),
            R"({"id":"b-new","kind":"branch","code":"B1","name":"Town","archived":false,)"
            R"("isDefault":true})");
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action='dimension.save' AND "
                  "json_extract(detail,'$.id')='b-new' AND json_extract(detail,'$.kind')='branch'"
                  " AND json_extract(detail,'$.archived')=0"),
            1);

  // A given id the book lacks creates the dimension under it.
  const auto given =
      call("saveDimension", R"([{"id":"p-7","kind":"project","code":"P","name":"P"}])");
  ASSERT_TRUE(given) << given.error().message;
  EXPECT_EQ((*given)["id"], "p-7");
  // Answered as false though the input left it out, as a project cannot hold the mark.
  EXPECT_EQ((*given)["isDefault"], false);
}

TEST_F(DimensionCommandsTest, OnboardingSavesBranchesInOneBatch) {
  const auto reply = call("batch", R"([[
    {"method":"saveDimension","args":[{"kind":"branch","code":"NBO","name":"Nairobi"}]},
    {"method":"saveDimension","args":[{"kind":"branch","code":"MSA","name":"Mombasa"}]}
  ], "Branches"])");
  ASSERT_TRUE(reply) << reply.error().message;
  ASSERT_EQ(reply->size(), 2U);
  EXPECT_EQ((*reply)[1]["code"], "MSA");
  EXPECT_EQ(rows(), "branch:MSA branch:NBO*");  // the first saved took the mark

  // KSM would pass on its own, but the taken code NBO refuses the batch, and the save of KSM is
  // rolled back with it.
  const auto refused = call("batch", R"([[
    {"method":"saveDimension","args":[{"kind":"branch","code":"KSM","name":"Kisumu"}]},
    {"method":"saveDimension","args":[{"kind":"branch","code":"NBO","name":"Nairobi 2"}]}
  ]])");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "This code is already used");
  EXPECT_EQ(rows(), "branch:MSA branch:NBO*");
}

TEST_F(DimensionCommandsTest, ListFiltersByKindAndArchivedState) {
  // The order of saving differs from the order of listing, so a list in insertion order would fail
  // below.
  for (std::string_view save : {R"({"kind":"project","code":"ROOF","name":"Roof"})",
                                R"({"kind":"department","code":"OPS","name":"Operations"})",
                                R"({"kind":"branch","code":"WEST","name":"West"})",
                                R"({"kind":"branch","code":"EAST","name":"East","archived":true})",
                                R"({"kind":"branch","code":"B","name":"B"})"}) {
    ASSERT_EQ(outcome(call("saveDimension", "[" + std::string(save) + "]")), "ok") << save;
  }
  const auto codes = [&](std::string_view args) {
    const auto listed = call("listDimensions", args);
    if (!listed) return outcome(listed);
    std::string text;
    // A space follows each code, the last one too, which is why the expected strings end in one.
    for (const Json& row : *listed) text += row["code"].get<std::string>() + " ";
    return text;
  };
  // Branches, departments, then projects, each by code. The archived EAST is listed as well while
  // no archived filter is given.
  EXPECT_EQ(codes("[]"), "B EAST WEST OPS ROOF ");
  EXPECT_EQ(codes("[null]"), "B EAST WEST OPS ROOF ");
  // A null member filters as little as an absent one.
  EXPECT_EQ(codes(R"([{"kind":null}])"), "B EAST WEST OPS ROOF ");
  // False is a filter of its own and not the same as absent: EAST drops out.
  EXPECT_EQ(codes(R"([{"kind":"branch","archived":false}])"), "B WEST ");
  EXPECT_EQ(codes(R"([{"archived":true}])"), "EAST ");
  EXPECT_EQ(codes(R"([{"kind":"project"}])"), "ROOF ");
  // An unknown kind is an error and not an empty list.
  EXPECT_EQ(codes(R"([{"kind":"region"}])"), "INVALID_INPUT " + std::string(core::kCheckFields));
  EXPECT_EQ(codes(R"([{"archived":"no"}])"), "INVALID_INPUT " + std::string(core::kCheckFields));
  EXPECT_EQ(codes(R"(["branch"])"), "INVALID_INPUT " + std::string(core::kCheckFields));
}

TEST_F(DimensionCommandsTest, BranchScopeIsNullUnlessTheMemberIsRestricted) {
  const auto desktop = call("branchScope");
  ASSERT_TRUE(desktop) << desktop.error().message;
  EXPECT_TRUE(desktop->is_null());

  // A member with a permission but no branch list is unrestricted as well.
  books().session_actor = test_support::member_actor({"reports.view"});
  const auto unrestricted = call("branchScope");
  ASSERT_TRUE(unrestricted) << unrestricted.error().message;
  EXPECT_TRUE(unrestricted->is_null());

  // The ids come back in the order they were given, b-2 before b-1, and are not sorted.
  books().session_actor = test_support::member_actor({}, std::vector<std::string>{"b-2", "b-1"});
  const auto restricted = call("branchScope");
  ASSERT_TRUE(restricted) << restricted.error().message;
  EXPECT_EQ(restricted->dump(), R"(["b-2","b-1"])");
}

}  // namespace
}  // namespace tavoro::db
