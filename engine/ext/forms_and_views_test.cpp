/*
 * Checks the key tables of views, forms and exports through the shared reader and writer. Round
 * trips pair an input with the exact text expected back, and refusals pair an input with its exact
 * message. Since both are literal, renaming or reordering a key in a table breaks these tests.
 */
#include "ext/forms_and_views.hpp"

#include <gtest/gtest.h>

#include "ext/testing/manifest_reading.hpp"

namespace tavoro::ext {
namespace {

TEST(FormsAndViews, ViewsWriteBackTheirKeysInDeclarationOrderLeavingOutNoneAndEmptyFilters) {
  // The inputs vary while the output keeps one form. Keys may come in any order, a word may be
  // written as `{"board":null}`, and a record may be an array of its values in table order. The
  // last case stops after four values because `filters` and `nav` may be missing.
  const testing::RoundTrip cases[] = {
      {R"({"id":"v","record":"x.f.trip","kind":"list","columns":["km"]})",
       R"({"id":"v","record":"x.f.trip","kind":"list","columns":["km"]})"},
      {R"({"id":"v","record":"x.f.trip","kind":"list","columns":[],"filters":[],"nav":null})",
       R"({"id":"v","record":"x.f.trip","kind":"list","columns":[]})"},
      {R"({"nav":{"label":"Trips","place":"Stock"},"filters":["km"],"columns":["km","state"],)"
       R"("kind":{"board":null},"record":"x.f.trip","id":"v"})",
       R"({"id":"v","record":"x.f.trip","kind":"board","columns":["km","state"],"filters":["km"],)"
       R"("nav":{"place":"Stock","label":"Trips"}})"},
      {R"(["v","x.f.trip","board",["km"]])",
       R"({"id":"v","record":"x.f.trip","kind":"board","columns":["km"]})"},
  };
  testing::expect_round_trips<RecordKind<View>>(cases);
}

TEST(FormsAndViews, FormsAndExportsWriteBackWhatTheyHold) {
  // A null label and an absent one both read as none, so neither is written. The group given as an
  // array takes `Road` as its label and the list as its fields.
  const testing::RoundTrip forms[] = {
      {R"({"record":"x.f.trip","groups":[]})", R"({"record":"x.f.trip","groups":[]})"},
      {R"({"groups":[{"label":null,"fields":["km"]},["Road",["plate"]]],"record":"x.f.trip"})",
       R"({"record":"x.f.trip","groups":[{"fields":["km"]},{"label":"Road","fields":["plate"]}]})"},
  };
  testing::expect_round_trips<RecordKind<Form>>(forms);
  const testing::RoundTrip exports[] = {
      {R"({"record":"x.f.trip"})", R"({"record":"x.f.trip"})"},
      {R"(["x.f.trip","day"])", R"({"record":"x.f.trip","dateField":"day"})"},
  };
  testing::expect_round_trips<RecordKind<ExportDef>>(exports);
  // The reader leaves the date field empty and does not fill in `created_at`; code using the
  // export has to apply that default.
  EXPECT_EQ(read_text_as<RecordKind<ExportDef>>(R"({"record":"x.f.trip"})")->date_field,
            std::nullopt);
}

TEST(FormsAndViews, ReadersRefuseByTheSharedRules) {
  // Words match by exact case, so `List` and `stock` are both refused. With several keys missing,
  // the first in table order is named: `record`, not `kind`. An array of three is too short
  // because `columns` is required, yet the message counts all six keys.
  const testing::Refusal views[] = {
      {R"({"id":"v","record":"r","kind":"List","columns":[]})",
       "unknown variant `List`, expected one of `list`, `board`"},
      {R"({"id":"v","record":"r","kind":"list","columns":[],"sort":"km"})",
       "unknown field `sort`, expected one of `id`, `record`, `kind`, `columns`, `filters`, `nav`"},
      {R"({"id":"v","columns":[]})", "missing field `record`"},
      {R"({"id":"v","record":"r","kind":"list","columns":[1]})",
       "invalid type: integer `1`, expected a string"},
      {R"({"id":"v","record":"r","kind":"list","columns":[],"nav":{"place":"stock","label":"S"}})",
       "unknown variant `stock`, expected one of `Home`, `Sales`, `Purchases`, `Money`, `Stock`, "
       "`People`, `Reports`, `Settings`"},
      {R"(["v","r","list",[],[],null,"extra"])",
       "invalid length 7, expected struct View with 6 elements"},
      {R"(["v","r","list"])", "invalid length 3, expected struct View with 6 elements"},
      {R"("v")", R"(invalid type: string "v", expected struct View)"},
  };
  testing::expect_refused<RecordKind<View>>(views);
  const testing::Refusal groups[] = {{R"({"label":"Road"})", "missing field `fields`"}};
  testing::expect_refused<RecordKind<FormGroup>>(groups);
  const testing::Refusal forms[] = {{R"({"record":"r"})", "missing field `groups`"}};
  testing::expect_refused<RecordKind<Form>>(forms);
  // The null is accepted as an absent date field; the third element is what makes the array too
  // long.
  const testing::Refusal exports[] = {
      {R"(["r",null,1])", "invalid length 3, expected struct ExportDef with 2 elements"}};
  testing::expect_refused<RecordKind<ExportDef>>(exports);
}

TEST(FormsAndViews, AViewGivingAKeyTwiceIsRefusedInText) {
  // The helper also hands back a view that was read, and in it the second `columns` list has
  // replaced the first. Refusing the text keeps an author's first list from vanishing unnoticed.
  const auto later = testing::expect_duplicate_refused<RecordKind<View>>(
      R"({"id":"v","record":"r","kind":"list","columns":["a"],"columns":["b"]})", "columns");
  EXPECT_EQ(later.columns, std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace tavoro::ext
