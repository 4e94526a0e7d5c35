/*
 * Checks that the via text forms and the actor's JSON form convert both ways without loss, that
 * near misses are refused with the agreed error, and that the settings check goes by the grants
 * held. The writers and parsers are run against each other as well as against literals, so
 * changing one side alone fails here. Most tests walk a table and stream the input into the
 * failure message, because the cases share the same assertions. The JSON and grant tests start
 * from fresh copies of one sample member, so an edit in one test cannot reach another.
 */
#include "core/actor.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/registry.hpp"

namespace tavoro::core {
namespace {

// Compared whole, code and message, so rewording the parser's message breaks the via tests and the
// record test that share this value.
const EngineError kUnknownPrincipal{"INVALID_INPUT", "Unknown request principal"};

// Accepted texts are canonical: writing the parsed value back must give the same characters, not
// merely an equivalent form.
TEST(ActorVia, AcceptedTextsParseAndWriteBackUnchanged) {
  const std::string key64(64, 'k');
  // Exactly 64 characters, 2 for "x." and 62 letters, so the prefix counts towards the limit. The
  // refused table holds the 65-character neighbour.
  const std::string extension_id64 = "x." + std::string(62, 'a');
  struct Case {
    std::string text;
    ActorVia expected;
  };
  // The cases sit on the limits: 64-character keys, part ids and extension ids, and the numbers 1
  // and 4294967295, the largest value a 32-bit unsigned field can hold.
  const Case cases[] = {
      {"ai", ActorVia::assistant()},
      {"support", ActorVia::support()},
      {"workflow:recurring", ActorVia::workflow(WorkflowSource::Recurring)},
      {"workflow:cloud", ActorVia::workflow(WorkflowSource::Cloud)},
      {"api:" + key64, ActorVia::api_key(key64)},
      {"api:Key_1-b", ActorVia::api_key("Key_1-b")},
      {"ext:x.acme.books/sync_rules@1", ActorVia::extension("x.acme.books", "sync_rules", 1)},
      {"ext:x.a/p@4294967295", ActorVia::extension("x.a", "p", 4294967295u)},
      {"ext:" + extension_id64 + "/" + key64 + "@70",
       ActorVia::extension(extension_id64, key64, 70)},
  };
  for (const Case& c : cases) {
    const auto via = parse_actor_via(c.text);
    // ASSERT rather than EXPECT, since the lines below dereference the result; a refusal ends the
    // test here and later cases do not run.
    ASSERT_TRUE(via) << c.text;
    EXPECT_EQ(*via, c.expected) << c.text;
    EXPECT_EQ(actor_via_text(*via), c.text);
  }
}

// Absent and empty are different inputs: no text means direct, while an empty string is among the
// refused texts.
TEST(ActorVia, AbsentTextIsDirectAndDirectHasNoText) {
  const auto via = parse_actor_via(std::nullopt);
  ASSERT_TRUE(via);
  EXPECT_EQ(via->kind, ActorViaKind::Direct);
  EXPECT_EQ(actor_via_text(*via), std::nullopt);
}

TEST(ActorVia, BrokenTextsAreUnknownPrincipals) {
  // Mostly near misses of an accepted form. "direct" is refused because that kind has no text at
  // all, "@01" because a leading zero would not write back unchanged, and "@4294967296" because it
  // is one past the 32-bit range. Letter case and stray spaces are not forgiven.
  const std::string refused[] = {
      "",
      "direct",
      "AI",
      " ai",
      "ai ",
      "workflow:Cloud",
      "workflow:",
      "api",
      "api:",
      "api:" + std::string(65, 'k'),
      "api:a.b",
      "api:a b",
      "ext:x.acme.books/sync_rules@0",
      "ext:x.acme.books/sync_rules@01",
      "ext:x.acme.books/sync_rules@4294967296",
      "ext:x.acme.books/sync_rules@+1",
      "ext:x.acme.books/sync_rules@-1",
      "ext:x.acme.books/sync_rules@",
      "ext:x.acme.books/sync_rules@1 ",
      "ext:x.acme.books/sync_rules",
      "ext:x.acme.books@1",
      "ext:x.Acme.books/sync_rules@1",
      "ext:x.acme.books/Sync_rules@1",
      "ext:x.acme..books/sync_rules@1",
      "ext:x.acme.books./sync_rules@1",
      "ext:x./sync_rules@1",
      "ext:y.acme/sync_rules@1",
      "ext:acme/sync_rules@1",
      "ext:x.acme.books/@1",
      "ext:x.acme/a/b@1",
      "ext:x.acme/a@1@2",
      "ext:x." + std::string(63, 'a') + "/p@1",
      "ext:x.a/" + std::string(65, 'p') + "@1",
  };
  for (const std::string& text : refused) {
    const auto via = parse_actor_via(text);
    ASSERT_FALSE(via) << text;
    EXPECT_EQ(via.error(), kUnknownPrincipal) << text;
  }
}

TEST(ActorVia, EqualityComparesOnlyWhatTheKindCarries) {
  struct Case {
    ActorVia a;
    ActorVia b;
    bool equal;
  };
  // Extension pairs differ in one field at a time, so leaving a field out of the comparison fails
  // one row. In the last row Recurring is also the default of workflow_source, so the kind has to
  // tell the two apart.
  const Case cases[] = {
      {ActorVia::direct(), ActorVia::direct(), true},
      {ActorVia::direct(), ActorVia::assistant(), false},
      {ActorVia::api_key("k1"), ActorVia::api_key("k1"), true},
      {ActorVia::api_key("k1"), ActorVia::api_key("K1"), false},
      {ActorVia::extension("x.a", "p", 1), ActorVia::extension("x.a", "p", 1), true},
      {ActorVia::extension("x.a", "p", 1), ActorVia::extension("x.a", "p", 2), false},
      {ActorVia::extension("x.a", "p", 1), ActorVia::extension("x.a", "q", 1), false},
      {ActorVia::extension("x.a", "p", 1), ActorVia::extension("x.b", "p", 1), false},
      {ActorVia::workflow(WorkflowSource::Cloud), ActorVia::workflow(WorkflowSource::Cloud), true},
      {ActorVia::workflow(WorkflowSource::Cloud), ActorVia::workflow(WorkflowSource::Recurring),
       false},
      {ActorVia::support(), ActorVia::workflow(WorkflowSource::Recurring), false},
  };
  for (const Case& c : cases) {
    // A direct via has no text, so the failure message needs the fallback word.
    EXPECT_EQ(actor_via_equals(c.a, c.b), c.equal)
        << actor_via_text(c.a).value_or("direct") << " vs "
        << actor_via_text(c.b).value_or("direct");
    // The same pair swapped: equality must not depend on the order of its arguments.
    EXPECT_EQ(actor_via_equals(c.b, c.a), c.equal);
  }
}

// Sets a value for every member of Actor, so a round trip that drops one shows up. It holds
// settings.edit, which the grant test relies on.
Actor member_actor() {
  return Actor{
      .id = "u1",
      .name = "Wanjiru",
      .via = ActorVia::assistant(),
      .role = "Accountant",
      .permissions = {"sales.view", "settings.edit"},
      .branch_ids = std::vector<std::string>{"b1", "b2"},
  };
}

TEST(ActorJson, FullRecordRoundTrips) {
  const Json written = actor_to_json(member_actor());
  EXPECT_EQ(written, core::parse_json(R"({"id":"u1","name":"Wanjiru","via":"ai","role":"Accountant",
      "permissions":["sales.view","settings.edit"],"branchIds":["b1","b2"]})"));
  const auto read = actor_from_json(written);
  ASSERT_TRUE(read);
  // Compares all members through the defaulted equality, where via goes by its own rule and counts
  // only what its kind carries.
  EXPECT_EQ(*read, member_actor());
}

TEST(ActorJson, DirectUnrestrictedActorIsWrittenWithNullsAndNoBranches) {
  Actor actor{
      .id = "u2", .name = "Otieno", .via = {}, .role = {}, .permissions = {}, .branch_ids = {}};
  const Json written = actor_to_json(actor);
  EXPECT_EQ(written, core::parse_json(
                         R"({"id":"u2","name":"Otieno","via":null,"role":null,"permissions":[]})"));
  // A null branchIds would also read back as unrestricted, but the writer's rule is to leave the
  // member out.
  EXPECT_FALSE(written.contains("branchIds"));

  // An empty branch list still restricts, so it is written.
  actor.branch_ids = std::vector<std::string>{};
  EXPECT_EQ(actor_to_json(actor)["branchIds"], Json::array());
  const auto read = actor_from_json(actor_to_json(actor));
  ASSERT_TRUE(read);
  // The empty list must come back as a list. Read as absent, it would turn an actor limited to no
  // branches into one not limited at all.
  EXPECT_EQ(read->branch_ids, std::vector<std::string>{});
}

// Reading is more lenient than writing: a null branchIds or permissions is accepted although
// actor_to_json writes neither.
TEST(ActorJson, AbsentOrNullOptionalMembersReadAsTheirDefaults) {
  for (const char* text : {R"({"id":"u3","name":"Achieng"})",
                           R"({"id":"u3","name":"Achieng","via":null,"role":null,
                               "permissions":null,"branchIds":null})"}) {
    const auto read = actor_from_json(core::parse_json(text));
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(read->via.kind, ActorViaKind::Direct);
    EXPECT_EQ(read->role, std::nullopt);
    EXPECT_TRUE(read->permissions.empty());
    EXPECT_EQ(read->branch_ids, std::nullopt);
  }
}

TEST(ActorJson, BadRecordsAreRefused) {
  struct Case {
    const char* json;
    const char* message_part;
  };
  // Covers missing, unknown and wrongly typed members and records that are not objects. The C++
  // spelling branch_ids counts as unknown, and a null id is refused although null is fine for the
  // optional members.
  const Case cases[] = {
      {R"({"name":"A"})", "missing field `id`"},
      {R"({"id":"u"})", "missing field `name`"},
      {R"({"id":"u","name":"A","email":"a@b"})", "unknown field `email`"},
      {R"({"id":"u","name":"A","branch_ids":[]})", "unknown field `branch_ids`"},
      {R"({"id":null,"name":"A"})", "`id`"},
      {R"({"id":7,"name":"A"})", "`id`"},
      {R"({"id":"u","name":"A","role":1})", "`role`"},
      {R"({"id":"u","name":"A","via":1})", "`via`"},
      {R"({"id":"u","name":"A","permissions":"settings.edit"})", "`permissions`"},
      {R"({"id":"u","name":"A","branchIds":["b1",2]})", "`branchIds`"},
      {R"(["u","A"])", "struct Actor"},
      {R"("u")", "struct Actor"},
  };
  for (const Case& c : cases) {
    const auto read = actor_from_json(core::parse_json(c.json));
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error().code, "INVALID_INPUT") << c.json;
    EXPECT_NE(read.error().message.find("struct Actor"), std::string::npos) << c.json;
    // Looks only for a fragment, so the rest of the wording may change as long as the offending
    // member is still named.
    EXPECT_NE(read.error().message.find(c.message_part), std::string::npos)
        << c.json << " -> " << read.error().message;
  }
}

// Here via has the right JSON type but the wrong text, so the error is the plain principal one and
// not the struct Actor message that a numeric via gets.
TEST(ActorJson, UnparsableViaMakesTheRecordUnreadable) {
  for (const char* via : {"workflow:Cloud", "ext:x.acme/p@0", "api:", "member"}) {
    Json record = core::parse_json(R"({"id":"u","name":"A"})");
    record["via"] = via;
    const auto read = actor_from_json(record);
    ASSERT_FALSE(read) << via;
    EXPECT_EQ(read.error(), kUnknownPrincipal) << via;
  }
}

TEST(Actor, DeviceOwnerHoldsEveryGrantInTableOrder) {
  const Actor owner = device_owner_actor();
  EXPECT_EQ(owner.id, "device-owner");
  EXPECT_EQ(owner.name, "Owner");
  EXPECT_EQ(owner.role, "Owner");
  EXPECT_EQ(owner.via.kind, ActorViaKind::Direct);
  EXPECT_EQ(owner.branch_ids, std::nullopt);
  const auto grants = grant_names();
  // Order matters in this comparison: the owner's list must follow the grant table as it stands.
  EXPECT_EQ(owner.permissions, std::vector<std::string>(grants.begin(), grants.end()));
  // The count and the last name pin the table itself, so adding or moving a grant can require an
  // edit here.
  EXPECT_EQ(owner.permissions.size(), 33u);
  EXPECT_EQ(owner.permissions.back(), "etims.sign");
}

TEST(Actor, SettingsEditNeedsTheExactGrantOnlyWithASession) {
  EXPECT_TRUE(require_settings_edit(nullptr));
  const Actor holder = member_actor();
  EXPECT_TRUE(require_settings_edit(&holder));
  const EngineError refusal{"NO_PERMISSION", "Your role cannot change book settings."};
  // No grant, another grant, and near misses in letter case, trailing space and prefix: the name
  // must match exactly.
  for (const auto& permissions : std::vector<std::vector<std::string>>{
           {}, {"sales.view"}, {"Settings.edit"}, {"settings.edit "}, {"settings"}}) {
    Actor lacking = member_actor();
    // Only the grants change; the role stays "Accountant" as in the holder above, so the refusal
    // comes from the list and not from the role name.
    lacking.permissions = permissions;
    const auto checked = require_settings_edit(&lacking);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), refusal);
  }
}

}  // namespace
}  // namespace tavoro::core
