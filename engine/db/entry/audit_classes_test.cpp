// Every audited action the engine declares, written once on one book and read
// back through auditLog by each built-in role and the members the people
// rights split: no member of a class the reader lacks reaches them, and every
// event stays listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/registry.hpp"
#include "db/approvals/approvals.hpp"
#include "db/base/audit.hpp"
#include "db/base/testing/books_fixture.hpp"
#include "db/entry/bound_methods.hpp"
#include "db/entry/command_group.hpp"

namespace tavoro::db {
namespace {

using core::Json;

// A member no declaration lists, which takes the action's `others`.
constexpr std::string_view kUnlistedMember = "unlistedMember";

// One person the log is read as: the name only labels failures, while the grants decide what they
// may see.
struct Reader {
  std::string name;
  std::vector<std::string> grants;
};

// The built-in roles come from the registry, so a role added there is covered here without an
// edit. The members added by hand cover splits of the people rights that should hold whatever the
// roles are.
std::vector<Reader> readers() {
  std::vector<Reader> found;
  for (const core::BuiltinRole& role : core::builtin_roles()) {
    found.push_back({std::string(role.name), {role.grants.begin(), role.grants.end()}});
  }
  // This member and the next differ in one right each, hr.sensitive against payroll.view, so a
  // member of the detail kept under the wrong one of the two shows up as a mismatch for one of
  // them.
  found.push_back(
      {"HR without payroll.view", {"audit.view", "hr.view", "hr.edit", "hr.sensitive"}});
  found.push_back(
      {"HR without hr.sensitive", {"audit.view", "hr.view", "hr.edit", "payroll.view"}});
  // With no grants, this member reads just the classes that need no view permission. The test
  // still expects every event in the list for them, with the other members of the detail left out.
  found.push_back({"a member with no role", {}});
  return found;
}

// A reader needs the grant of every class in the set, not just one: General | Pay asks for both. A
// class without a view permission asks for nothing, and an empty set is readable by anyone.
bool reads(const std::vector<std::string>& grants, FieldClasses classes) {
  return std::ranges::all_of(classes.classes(), [&](FieldClass one) {
    const auto grant = field_class_view_permission(one);
    return !grant || std::ranges::find(grants, *grant) != grants.end();
  });
}

// Builds a detail holding each declared member plus the unlisted one, so both the declared classes
// and the fallback are exercised. The tests look at which keys survive, so the values can all be
// alike.
Json detail_of(const AuditAction& action) {
  Json detail = Json::object();
  for (const AuditMember& member : action.members()) detail[member.key] = "value";
  detail[kUnlistedMember] = "value";
  return detail;
}

class AuditClassesTest : public test_support::BooksTest {
 protected:
  // The domain sides are installed for each test after the base fixture has set up its book.
  void SetUp() override {
    BooksTest::SetUp();
    install_domain_sides();
  }
  // Reads the log as the given actor, or as the device owner when there is none. The actor is
  // cleared again before returning, so that later calls on the same context don't run as this
  // reader. The outcome has two layers and both must hold before the rows are taken; otherwise the
  // expectation fails and an empty array comes back.
  Json rows(const std::optional<core::Actor>& actor) {
    ctx->session_actor = actor;
    const std::vector<Json> query = {Json{{"limit", kMaxAuditPageRows}}};
    GroupOutcome outcome = serve_assistant_and_approvals(*ctx, "auditLog", query);
    ctx->session_actor.reset();
    EXPECT_TRUE(outcome && *outcome);
    return outcome && *outcome ? (**outcome)["rows"] : Json::array();
  }
};

// Gives the first declaration of that name, or nullptr. Which one is found doesn't matter when a
// name is declared twice, since a test below requires such declarations to be alike.
const AuditAction* declared(std::string_view name) {
  for (const AuditAction* action : declared_audit_actions()) {
    if (action->name() == name) return action;
  }
  return nullptr;
}

TEST_F(AuditClassesTest, EveryDeclaredActionHandsEachReaderOnlyTheClassesTheyRead) {
  // One event per declaration, its record mark standing for every class, the
  // strictest record an event can be about.
  const std::span<const AuditAction* const> actions = declared_audit_actions();
  // The log is read back as a single page, so all the events have to fit in it for the size and
  // position checks below to work.
  ASSERT_LE(actions.size(), kMaxAuditPageRows);
  for (const AuditAction* action : actions) {
    ASSERT_TRUE(write_audit_log(*ctx, *action, detail_of(*action), FieldClasses::every()))
        << action->name();
  }
  for (const Reader& reader : readers()) {
    const Json listed = rows(core::Actor{"m1", "Wanjiku", {}, {}, reader.grants, {}});
    ASSERT_EQ(listed.size(), actions.size()) << reader.name;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      // The log lists the newest event first, while the events were written in the order of
      // actions. With three actions, row 0 is actions[2] and row 2 is actions[0].
      const AuditAction& action = *actions[actions.size() - 1 - i];
      const Json& row = listed[i];
      ASSERT_EQ(row["action"], action.name()) << reader.name;
      const Json written = detail_of(action);
      for (const auto& [key, value] : written.items()) {
        // The expectation is worked out from the declaration, with the same record mark the event
        // was written with.
        const bool may =
            reads(reader.grants, action.classes_of(key).for_record(FieldClasses::every()));
        // Checked in both directions: a member the reader may not see must be gone, and one they
        // may see must not be lost.
        EXPECT_EQ(row["detail"].contains(key), may)
            << reader.name << " reading " << action.name() << " " << key;
      }
    }
  }
  // With no session actor the reader is the device owner, from whom nothing is held back.
  for (const Json& row : rows(std::nullopt)) {
    const AuditAction* action = declared(row["action"].get<std::string>());
    ASSERT_NE(action, nullptr);
    const Json written = detail_of(*action);
    for (const auto& [key, value] : written.items()) {
      EXPECT_TRUE(row["detail"].contains(key)) << "the device owner reading " << key;
    }
  }
}

// An action written from two places is declared alike in both.
TEST(AuditDeclarations, AnActionDeclaredTwiceIsDeclaredAlike) {
  std::map<std::string_view, const AuditAction*> first;
  for (const AuditAction* action : declared_audit_actions()) {
    // emplace leaves an existing entry alone, so the first declaration stays the yardstick and
    // each later one of the same name is compared with it.
    const auto [seen, fresh] = first.emplace(action->name(), action);
    if (fresh) continue;
    EXPECT_EQ(seen->second->others(), action->others()) << action->name();
    ASSERT_EQ(seen->second->members().size(), action->members().size()) << action->name();
    for (const AuditMember& member : action->members()) {
      EXPECT_EQ(seen->second->classes_of(member.key), member.classes) << action->name();
    }
  }
}

// The events found telling more than their readers may: what each says of pay,
// of who is leaving and of a private address, with the class that keeps it.
TEST(AuditDeclarations, TheEventsOnceReadBeyondTheirClassesNowNameThem) {
  // This test has no fixture to install the domain sides, and the approval handlers looked up
  // below are dereferenced at once.
  install_domain_sides();
  // `record` marks the classes of the record the event is about; `classes` is what the member
  // should need once that mark is applied.
  struct Case {
    std::string_view action;
    std::string_view member;
    FieldClasses record;
    FieldClasses classes;
  };
  // Taken from the handlers themselves, so the cases follow the marks that approvals of these
  // kinds carry.
  const FieldClasses overtime = find_approval_handler("overtime")->record_classes;
  const FieldClasses exit = find_approval_handler("exit")->record_classes;
  // The record can add to what a member needs: "kind" of hr.event.recorded needs General on an
  // open record, but General | Pay on a Pay one. Not each member takes the mark: on the same exit
  // approval "docKind" needs General | Pay while "step" stays open.
  const Case cases[] = {
      {"hr.exit.dues_change_seen", "gross", kAuditOpen, FieldClass::Pay},
      {"hr.exit.dues_change_seen", "netBeforeTax", kAuditOpen, FieldClass::Pay},
      {"hr.exit.dues_change_seen", "exitId", kAuditOpen, FieldClass::General},
      {"hr.exit.started", "employeeId", kAuditOpen, FieldClass::General},
      {"hr.exit.submitted", "note", kAuditOpen, FieldClass::General},
      {"hr.overtime.submitted", "hoursMilli", kAuditOpen, FieldClass::Pay},
      {"hr.overtime.submitted", "rateBps", kAuditOpen, FieldClass::Pay},
      {"hr.overtime.submitted", "warnings", kAuditOpen, FieldClass::Pay},
      {"hr.overtime.submitted", "employeeId", kAuditOpen, FieldClass::General},
      {"hr.shift_overtime.claimed", "minutes", kAuditOpen, FieldClass::Pay},
      {"approval.submitted", "amount", overtime, FieldClass::General | FieldClass::Pay},
      {"approval.decided", "amount", exit, FieldClass::General | FieldClass::Pay},
      {"approval.decided", "step", exit, kAuditOpen},
      {"approval.decided", "docKind", exit, FieldClass::General | FieldClass::Pay},
      {"approval.withdrawn", "id", overtime, FieldClass::General | FieldClass::Pay},
      {"approval.unavailable", "id", exit, FieldClass::General | FieldClass::Pay},
      {"hr.employee.invited", "email", kAuditOpen, FieldClass::Personal},
      {"hr.employee.invite_withdrawn", "email", kAuditOpen, FieldClass::Personal},
      {"hr.employee.invited", "employeeId", kAuditOpen, FieldClass::General},
      {"hr.event.recorded", "kind", FieldClass::Pay, FieldClass::General | FieldClass::Pay},
      {"hr.event.recorded", "kind", kAuditOpen, FieldClass::General},
      {"hr.notice.no_contact", "kind", FieldClass::Pay, FieldClass::General | FieldClass::Pay},
      {"hr.notice.no_contact", "employeeId", kAuditOpen, FieldClass::General},
      {"hr.employee.hired", "employeeId", kAuditOpen, FieldClass::Directory},
      {"journal.post", "entryId", kAuditOpen, kAuditOpen},
  };
  for (const Case& c : cases) {
    const AuditAction* action = declared(c.action);
    ASSERT_NE(action, nullptr) << c.action;
    EXPECT_EQ(action->classes_of(c.member).for_record(c.record), c.classes)
        << c.action << " " << c.member;
  }
}

}  // namespace
}  // namespace tavoro::db
