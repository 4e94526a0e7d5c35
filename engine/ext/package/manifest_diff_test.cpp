/*
 * Runs diff_manifests over pairs of manifests and compares the changes, findings, weight and
 * needed bump with exact expected values. The pairs start from the same fixture,
 * testing::fleet_manifest(): a copy is altered, given a version and compared with the one it came
 * from. Plain alterations are rows of a table, while those that need a prepared installed
 * manifest, or several comparisons, have tests of their own. Pointers such as /records/0/fields/1
 * rest on the order of records, fields and workflows in that fixture, so reordering it breaks
 * expectations here. The last test also calls the version reader and its ordering directly.
 */
#include "ext/package/manifest_diff.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ext/package/semantic_version.hpp"
#include "ext/testing/fleet_manifest.hpp"

namespace tavoro::ext {
namespace {

// A finding reduced to plain strings with an equality, so that a whole list is compared at once,
// order included.
struct Raised {
  std::string code;
  std::string pointer;
  std::string message;

  bool operator==(const Raised&) const = default;
};

// Keeps the order in which the diff raised its findings. The code is copied into a string of its
// own, so the result does not depend on the diff living on.
std::vector<Raised> diff_raised(const ManifestDiff& diff) {
  std::vector<Raised> out;
  for (const Finding& finding : diff.findings) {
    out.push_back({std::string(finding.code()), finding.pointer, finding.message});
  }
  return out;
}

// Builds the expected text through new_finding itself, so the table states only the detail and a
// reworded message template needs no change here. The pointer is compared separately.
std::string diff_message(FindingCode code, std::string_view detail) {
  return new_finding(code, "", detail).message;
}

// Searches the first record of the manifest, which the expected texts call x.fleet.trip. The
// reference points into that record's field vector, so adding or removing fields there invalidates
// it. An unknown key throws, which makes a renamed fixture field fail the test instead of altering
// something else.
Field& diff_trip_field(Manifest& manifest, std::string_view key) {
  for (Field& field : manifest.records.front().fields) {
    if (field.key == key) return field;
  }
  throw std::logic_error("no such field");
}

// Everything but the key and the required flag keeps the defaults of Field, so a case that adds
// one differs from the fixture in nothing else.
Field diff_field(std::string key, bool required = false) {
  Field field;
  field.key = std::move(key);
  field.required = required;
  return field;
}

// One upgrade: how the fixture is altered, the version it then claims, and everything the diff
// must report for it.
struct DiffCase {
  std::string_view name;
  std::function<void(Manifest&)> change;
  std::string version;
  // The heaviest class among the expected changes, None when there are none.
  ChangeClass change_class;
  // What the changes demand, whatever version is claimed. It does not follow from the class alone:
  // an added optional field is only Compatible and still needs Minor, while a changed label is
  // Compatible and needs Patch.
  VersionBump needed;
  // Compared as a vector, so the order of the entries is part of the expectation.
  std::vector<ManifestChange> changes;
  std::vector<std::pair<FindingCode, std::string>> findings;  // code and detail, at their pointer
  // Runs parallel to findings: entry i is the pointer of finding i, and both lists must have the
  // same length.
  std::vector<std::string> pointers;
};

TEST(ManifestDiff, UpgradeTable) {
  using C = ChangeClass;
  using B = VersionBump;
  using F = FindingCode;
  // Leaves the manifest as it is, so that the row tests the version alone.
  const auto nothing = [](Manifest&) {};
  // The rows fix a few rules that are easy to miss. A version that was not raised is a finding
  // only if something changed, but one that is not semver is a finding even without changes.
  // Breaking changes bring their own findings and still need a higher version, though its size is
  // then not checked. Keys are escaped as in a JSON Pointer, so km/h~ is reported as km~1h~0.
  // Records are matched by type and not by position: giving records[1] another type counts as one
  // removal and one addition, both at /records/1.
  const std::vector<DiffCase> cases = {
      {"identical", nothing, "1.0.0", C::None, B::None, {}, {}, {}},
      {"identical, version raised", nothing, "1.0.1", C::None, B::None, {}, {}, {}},
      {"label, same version",
       [](Manifest& m) { m.records[0].label.one = "Journey"; },
       "1.0.0",
       C::Compatible,
       B::Patch,
       {{"/records/0/label", "x.fleet.trip label changed", C::Compatible}},
       {{F::VersionNotBumped, "1.0.0 (installed 1.0.0)"}},
       {"/version"}},
      {"name, patch bump",
       [](Manifest& m) { m.name = "Vans"; },
       "1.0.1",
       C::Compatible,
       B::Patch,
       {{"/name", "name changed", C::Compatible}},
       {},
       {}},
      {"scopes, patch bump",
       [](Manifest& m) { m.scopes.push_back("invoices.get@1"); },
       "1.0.1",
       C::Reactivation,
       B::Minor,
       {{"/scopes", "scopes changed", C::Reactivation}},
       {{F::VersionBumpKind, "1.0.0 to 1.0.1 is a patch bump, the changes need minor"}},
       {"/version"}},
      {"scopes, minor bump",
       [](Manifest& m) { m.scopes.clear(); },
       "1.1.0",
       C::Reactivation,
       B::Minor,
       {{"/scopes", "scopes changed", C::Reactivation}},
       {},
       {}},
      {"optional field, patch bump",
       [](Manifest& m) { m.records[0].fields.push_back(diff_field("km/h~")); },
       "1.0.1",
       C::Compatible,
       B::Minor,
       {{"/records/0/fields/6", "optional field km~1h~0 added", C::Compatible}},
       {{F::VersionBumpKind, "1.0.0 to 1.0.1 is a patch bump, the changes need minor"}},
       {"/version"}},
      {"optional field, minor bump",
       [](Manifest& m) {
         // Inserted at the front, this moves the fixture's fields one place down. Only the
         // addition may be reported, so fields have to be matched by key and not by index.
         m.records[0].fields.insert(m.records[0].fields.begin(), diff_field("km"));
       },
       "1.1.0",
       C::Compatible,
       B::Minor,
       {{"/records/0/fields/0", "optional field km added", C::Compatible}},
       {},
       {}},
      {"required field, no bump check",
       [](Manifest& m) { m.records[1].fields.push_back(diff_field("vin", true)); },
       "1.0.0",
       C::Breaking,
       B::Major,
       {{"/records/1/fields/1/required", "vin", C::Breaking}},
       {{F::RequiredFieldAdded, "vin"}, {F::VersionNotBumped, "1.0.0 (installed 1.0.0)"}},
       {"/records/1/fields/1/required", "/version"}},
      {"a state removed with its transitions",
       [](Manifest& m) {
         // The state goes together with the transitions around it, and two entries are expected:
         // the lost state as Breaking, and the changed transitions as Reactivation. Only the first
         // also becomes a finding.
         auto& states = *m.records[0].states;
         std::erase(states.list, "rejected");
         std::erase_if(states.transitions, [](const Transition& t) {
           return t.to == "rejected" || t.action == "send_again";
         });
         states.editable_in.clear();
       },
       "2.0.0",
       C::Breaking,
       B::Major,
       {{"/records/0/states/list", "state rejected was removed or renamed", C::Breaking},
        {"/records/0/states", "x.fleet.trip states or transitions changed", C::Reactivation}},
       {{F::ManifestBreaking, "state rejected was removed or renamed"}},
       {"/records/0/states/list"}},
      {"max narrowed",
       [](Manifest& m) { diff_trip_field(m, "destination").max = 80; },
       "2.0.0",
       C::Breaking,
       B::Major,
       {{"/records/0/fields/0/max", "field destination max narrowed", C::Breaking}},
       {{F::ManifestBreaking, "field destination max narrowed"}},
       {"/records/0/fields/0/max"}},
      {"max widened",
       [](Manifest& m) { diff_trip_field(m, "destination").max = 120; },
       "1.0.1",
       C::Compatible,
       B::Patch,
       {{"/records/0/fields/0/max", "field destination max widened", C::Compatible}},
       {},
       {}},
      {"max dropped",
       [](Manifest& m) { diff_trip_field(m, "destination").max.reset(); },
       "1.0.1",
       C::Compatible,
       B::Patch,
       {{"/records/0/fields/0/max", "field destination max widened", C::Compatible}},
       {},
       {}},
      {"an option removed and two added",
       [](Manifest& m) {
         // The removed option is named in an entry of its own, while the two new ones share a
         // single entry. Both point at the options list and not at an option.
         diff_trip_field(m, "status").options = {
             {"open", "Open"}, {"paid", "Paid"}, {"lost", "Lost"}};
       },
       "2.0.0",
       C::Breaking,
       B::Major,
       {{"/records/0/fields/4/options", "choice option shut of status was removed", C::Breaking},
        {"/records/0/fields/4/options", "choice options added to status", C::Compatible}},
       {{F::ManifestBreaking, "choice option shut of status was removed"}},
       {"/records/0/fields/4/options"}},
      {"not semver",
       nothing,
       "2.0",
       C::None,
       B::None,
       {},
       {{F::VersionNotBumped, "2.0 is not semver"}},
       {"/version"}},
      {"a workflow removed",
       [](Manifest& m) { m.workflows.erase(m.workflows.begin()); },
       "1.1.0",
       C::Reactivation,
       B::Minor,
       {{"/workflows/0", "workflow remind removed", C::Reactivation}},
       {},
       {}},
      {"the id changed",
       [](Manifest& m) { m.id = "x.vans"; },
       "1.0.0",
       C::Breaking,
       B::Major,
       {{"/id", "the id changed from x.fleet to x.vans", C::Breaking}},
       {{F::ManifestBreaking, "the id changed from x.fleet to x.vans"},
        {F::VersionNotBumped, "1.0.0 (installed 1.0.0)"}},
       {"/id", "/version"}},
      {"the approval removed",
       [](Manifest& m) { m.records[0].approval.reset(); },
       "2.0.0",
       C::Breaking,
       B::Major,
       {{"/records/0/approval", "the approval kind of x.fleet.trip was removed", C::Breaking}},
       {{F::ManifestBreaking, "the approval kind of x.fleet.trip was removed"}},
       {"/records/0/approval"}},
      {"states removed",
       [](Manifest& m) { m.records[0].states.reset(); },
       "2.0.0",
       C::Breaking,
       B::Major,
       {{"/records/0/states", "the states of x.fleet.trip were removed", C::Breaking}},
       {{F::ManifestBreaking, "the states of x.fleet.trip were removed"}},
       {"/records/0/states"}},
      {"states gained, retention and numbering",
       [](Manifest& m) {
         // Gaining states where there were none is reported once, as Reactivation; the initial
         // state set below adds no entry. The expected order is numbering, retention, states,
         // which is not the order of these assignments.
         m.records[1].states.emplace();
         m.records[1].states->initial = "in";
         m.records[1].retention = "P7Y";
         m.records[1].numbering = Numbering{"V"};
       },
       "1.5.0",
       C::Reactivation,
       B::Minor,
       {{"/records/1/numbering", "x.fleet.vehicle numbering changed", C::Reactivation},
        {"/records/1/retention", "x.fleet.vehicle retention changed", C::Reactivation},
        {"/records/1/states", "x.fleet.vehicle gained states", C::Reactivation}},
       {},
       {}},
      {"a record type removed and one added",
       [](Manifest& m) { m.records[1].type = "x.fleet.van"; },
       "3.0.0",
       C::Breaking,
       B::Major,
       {{"/records/1", "record type x.fleet.vehicle was removed", C::Breaking},
        {"/records/1", "record type x.fleet.van added", C::Reactivation}},
       {{F::ManifestBreaking, "record type x.fleet.vehicle was removed"}},
       {"/records/1"}},
  };
  // Shared by all rows and never altered; each row works on its own copy.
  const Manifest installed = testing::fleet_manifest();
  for (const DiffCase& c : cases) {
    Manifest updated = installed;
    c.change(updated);
    // Set after the change, so that the row's version holds whatever the change did.
    updated.version = c.version;
    const ManifestDiff diff = diff_manifests(installed, updated);
    EXPECT_EQ(diff.change_class, c.change_class) << c.name;
    EXPECT_EQ(diff.needed_bump, c.needed) << c.name;
    EXPECT_EQ(diff.changes, c.changes) << c.name;
    std::vector<Raised> expected;
    // at() throws when a row has more findings than pointers, but surplus pointers would go
    // unnoticed.
    for (std::size_t i = 0; i < c.findings.size(); ++i) {
      expected.push_back({std::string(finding_entry(c.findings[i].first).code), c.pointers.at(i),
                          diff_message(c.findings[i].first, c.findings[i].second)});
    }
    EXPECT_EQ(diff_raised(diff), expected) << c.name;
  }
}

// Several changes to one field must come out in a fixed order, here type, required, deprecated,
// label and flags, and the fields themselves in the order of the record. The later parts cover a
// reused key, scales and sub-fields.
TEST(ManifestDiff, FieldChangesInTheirOrder) {
  const Manifest installed = testing::fleet_manifest();
  Manifest updated = installed;
  updated.version = "2.0.0";
  Field& total = diff_trip_field(updated, "total");
  total.type = FieldType::Number;
  total.required = true;
  total.label = "Cost";
  // Reported as "flags changed" at the field itself, without a pointer to the member, and weighs
  // Reactivation.
  total.index = true;
  total.deprecated = true;
  // Gaining a scale adds no entry to the list expected below.
  total.scale = 1;
  Field& driver = diff_trip_field(updated, "driver");
  // Another target counts as another type: the entry reads "was retyped" at /type, although type
  // itself is untouched.
  driver.to = "hr.person";
  const auto diff = diff_manifests(installed, updated);
  EXPECT_EQ(
      diff.changes,
      (std::vector<ManifestChange>{
          {"/records/0/fields/1/type", "field total was retyped", ChangeClass::Breaking},
          {"/records/0/fields/1/required", "field total became required", ChangeClass::Breaking},
          {"/records/0/fields/1/deprecated", "field total deprecated", ChangeClass::Compatible},
          {"/records/0/fields/1/label", "field total label changed", ChangeClass::Compatible},
          {"/records/0/fields/1", "field total flags changed", ChangeClass::Reactivation},
          {"/records/0/fields/3/type", "field driver was retyped", ChangeClass::Breaking},
      }));

  // A deprecated field's key may not come back as a field in use.
  Manifest deprecated = installed;
  // Here the installed side is the altered one. The updated manifest still has destination as a
  // field in use, which is what must be refused.
  diff_trip_field(deprecated, "destination").deprecated = true;
  const auto reused = diff_manifests(deprecated, updated);
  // Has to stop the test when it fails, since front() on an empty vector is undefined.
  ASSERT_FALSE(reused.findings.empty());
  EXPECT_EQ(reused.findings.front().code(), "FIELD_KEY_REUSED");
  EXPECT_EQ(reused.findings.front().pointer, "/records/0/fields/0/key");
  // The updated manifest also carries the changes to total and driver from above. This entry comes
  // first because destination is field 0 of the record.
  EXPECT_EQ(reused.changes.front(),
            (ManifestChange{"/records/0/fields/0/key", "destination", ChangeClass::Breaking}));

  // A scale only narrows from one the installed field had.
  Manifest scaled = installed;
  scaled.version = "2.0.0";
  diff_trip_field(scaled, "total").scale = 2;
  Manifest narrowed = scaled;
  // Going from scale 2 to none counts as narrowing. Both manifests claim 2.0.0, which does not
  // matter because only the changes are compared.
  diff_trip_field(narrowed, "total").scale.reset();
  EXPECT_EQ(diff_manifests(scaled, narrowed).changes,
            (std::vector<ManifestChange>{{"/records/0/fields/1/scale", "field total scale narrowed",
                                          ChangeClass::Breaking}}));

  // Sub-fields are compared under their field.
  Manifest lined = installed;
  // A lines field with one sub-field, added to the installed side so that the updated side can
  // lose it.
  Field parts = diff_field("parts");
  parts.type = FieldType::Lines;
  parts.fields.push_back(diff_field("name"));
  lined.records[1].fields.push_back(parts);
  Manifest relined = lined;
  relined.version = "2.0.0";
  // Only the sub-field goes and its parent stays. The removal is therefore expected at the
  // parent's fields list, /records/1/fields/1/fields, and not at the parent.
  relined.records[1].fields.back().fields.clear();
  EXPECT_EQ(diff_manifests(lined, relined).changes,
            (std::vector<ManifestChange>{
                {"/records/1/fields/1/fields", "field name was removed", ChangeClass::Breaking}}));
}

// Workflows are matched by id. An unchanged one keeps number 1 wherever it moves, a changed one
// gets 2, and a new one starts at 1 but is marked as changed, so the number alone does not tell
// new from untouched.
TEST(ManifestDiff, WorkflowsCarriedForward) {
  const Manifest installed = testing::fleet_manifest();
  Manifest updated = installed;
  updated.version = "1.1.0";
  // Has to come before the insertion below, after which index 1 would be remind and no longer pay.
  updated.workflows[1].label = "Pay";
  Workflow added = updated.workflows[0];
  added.id = "again";
  // Puts the copy first, so remind moves to index 1 and pay to index 2. Pay is then reported at
  // /workflows/2, its place in the new manifest, and remind not at all.
  updated.workflows.insert(updated.workflows.begin(), added);
  const auto diff = diff_manifests(installed, updated);
  EXPECT_EQ(diff.workflows, (std::vector<WorkflowChange>{
                                {"again", 1, true}, {"remind", 1, false}, {"pay", 2, true}}));
  EXPECT_EQ(diff.changes,
            (std::vector<ManifestChange>{
                {"/workflows/0", "workflow again added", ChangeClass::Reactivation},
                {"/workflows/2", "workflow pay changed", ChangeClass::Reactivation}}));
  // The needed bump is minor, and 1.1.0 over 1.0.0 is one.
  EXPECT_TRUE(diff.findings.empty());

  // The order of a condition's members is not a change.
  Manifest reordered = installed;
  reordered.workflows[1].when = core::Json::parse(R"({"gte":["$record.total","5000.00"]})");
  Manifest spelled = installed;
  spelled.workflows[1].when = core::Json::parse(R"({"gte":["$record.total","5000.00"],"b":1})");
  Manifest respelled = installed;
  // Differs from the condition above in the order of its members and in writing 1 as 1.0; neither
  // may count as a change.
  respelled.workflows[1].when = core::Json::parse(R"({"b":1.0,"gte":["$record.total","5000.00"]})");
  EXPECT_TRUE(diff_manifests(reordered, installed).changes.empty());
  EXPECT_TRUE(diff_manifests(spelled, respelled).changes.empty());
}

// Checks which new versions are accepted over 1.4.2 for changes of different weight, and then the
// reader and the ordering on their own.
TEST(ManifestDiff, VersionsByPrecedence) {
  const Manifest installed = [] {
    Manifest m = testing::fleet_manifest();
    m.version = "1.4.2";
    return m;
  }();
  struct Bump {
    std::function<void(Manifest&)> change;
    std::string version;
    // Whether some finding points at /version. Other findings do not count, because removing a
    // record raises one whatever the version.
    bool refused;
  };
  // Optional, so it needs a minor bump: 1.5.0 passes, while 1.4.9 is refused as a mere patch.
  const auto field_added = [](Manifest& m) { m.records[1].fields.push_back(diff_field("km")); };
  const auto label = [](Manifest& m) { m.summary = "Vans."; };
  const auto scope = [](Manifest& m) { m.scopes.clear(); };
  // Drops the last record, a breaking change. Version 1.4.3 is accepted for it, since a breaking
  // change needs only a higher version, but 1.4.2 is refused as not raised.
  const auto removed = [](Manifest& m) { m.records.pop_back(); };
  // The label rows test precedence: 1.4.3-rc.1 is above 1.4.2 and passes, 1.4.2-rc.1 is below it,
  // and 1.4.2+build.7 is equal to it because build parts do not count. 01.4.3 is refused for its
  // leading zero.
  const Bump bumps[] = {
      {scope, "2.0.0", false},        {scope, "1.5.0", false},       {scope, "1.4.3", true},
      {label, "1.4.3", false},        {label, "1.4.3-rc.1", false},  {label, "1.4.2-rc.1", true},
      {label, "1.4.2+build.7", true}, {field_added, "1.5.0", false}, {field_added, "1.4.9", true},
      {removed, "1.4.3", false},      {removed, "1.4.2", true},      {label, "01.4.3", true},
  };
  for (const Bump& bump : bumps) {
    Manifest updated = installed;
    bump.change(updated);
    updated.version = bump.version;
    const auto findings = diff_manifests(installed, updated).findings;
    const bool version_refused =
        std::ranges::any_of(findings, [](const Finding& f) { return f.pointer == "/version"; });
    EXPECT_EQ(version_refused, bump.refused) << bump.version;
  }
  // Refused in turn: a missing patch number, an empty pre-release, a numeric pre-release
  // identifier with a leading zero, and an empty build.
  EXPECT_FALSE(read_semantic_version("1.0"));
  EXPECT_FALSE(read_semantic_version("1.0.0-"));
  EXPECT_FALSE(read_semantic_version("1.0.0-01"));
  EXPECT_FALSE(read_semantic_version("1.0.0+"));
  // Both texts must be valid versions, as the results are dereferenced unchecked.
  const auto order = [](std::string_view a, std::string_view b) {
    return semantic_precedence(*read_semantic_version(a), *read_semantic_version(b));
  };
  // When one list of identifiers begins with the whole of the other, the longer one is higher.
  EXPECT_EQ(order("1.0.0-alpha", "1.0.0-alpha.1"), std::strong_ordering::less);
  EXPECT_EQ(order("1.0.0-alpha.beta", "1.0.0-beta"), std::strong_ordering::less);
  // Compared as numbers, 2 is below 11; as text it would be above.
  EXPECT_EQ(order("1.0.0-beta.2", "1.0.0-beta.11"), std::strong_ordering::less);
  EXPECT_EQ(order("1.0.0-rc.1", "1.0.0"), std::strong_ordering::less);
  EXPECT_EQ(order("1.0.0-1", "1.0.0-a"), std::strong_ordering::less);
  EXPECT_EQ(order("1.0.0+a", "1.0.0+b"), std::strong_ordering::equal);
  // Both majors exceed 64 bits, so this fails if the numbers are ever converted to integers.
  EXPECT_EQ(order("99999999999999999999.0.0", "100000000000000000000.0.0"),
            std::strong_ordering::less);
}

}  // namespace
}  // namespace tavoro::ext
