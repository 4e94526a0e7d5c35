/*
 * Covers the class tables, the reading of class words and the check on changes. The first two
 * groups call plain functions and need no database. The last sets the session actor on the
 * fixture's context and tries several sets of keys under each set of grants.
 */
#include "db/hr/views/field_classes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

// Takes a key from each class that has a table and compares the grant to see with the grant to
// change, which can differ: pay needs payroll.view for one and payroll.edit for the other.
TEST(FieldClasses, EachKeyHasItsClassAndEachClassItsGrants) {
  struct Case {
    const char* key;
    FieldClass field_class;
    std::optional<std::string_view> see;
    std::optional<std::string_view> change;
  };
  // The last two keys stand in no table, one through its capital letter and one because it is
  // unknown, and both land in General beside surname.
  const Case cases[] = {
      {"workPhoneInDirectory", FieldClass::Directory, std::nullopt, std::nullopt},
      {"phone", FieldClass::Personal, "hr.view", std::nullopt},
      {"nextOfKin", FieldClass::SensitivePersonal, "hr.sensitive", "hr.sensitive"},
      {"workPermit", FieldClass::Identity, "hr.sensitive", "hr.sensitive"},
      {"disabilityExpiry", FieldClass::Pay, "payroll.view", "payroll.edit"},
      {"paymentMethod", FieldClass::Bank, "payroll.view", "payroll.edit"},
      {"surname", FieldClass::General, "hr.view", std::nullopt},
      {"KraPin", FieldClass::General, "hr.view", std::nullopt},
      {"nickname", FieldClass::General, "hr.view", std::nullopt},
  };
  for (const Case& row : cases) {
    const FieldClass found = employee_field_class(row.key);
    EXPECT_EQ(found, row.field_class) << row.key;
    EXPECT_EQ(field_class_view_permission(found), row.see) << row.key;
    EXPECT_EQ(field_class_change_permission(found), row.change) << row.key;
  }
  // No record key leads to Health or Cases, so these two are asked for directly.
  EXPECT_EQ(field_class_view_permission(FieldClass::Health), "hr.sensitive");
  EXPECT_EQ(field_class_change_permission(FieldClass::Cases), std::nullopt);
}

TEST(FieldClasses, WordsReadExactlyAsWrittenOrAsANamedVariant) {
  for (const std::string_view word : kFieldClassWords) {
    const auto parsed = parse_field_class(word);
    ASSERT_TRUE(parsed) << word;
    EXPECT_EQ(field_class_word(*parsed), word);
    // The object form names the class by its single key, here with a null value, and must give the
    // same class as the bare word.
    EXPECT_EQ(read_field_class(core::Json{{std::string(word), nullptr}}), parsed);
  }
  // Differs from a valid word only by its capital letter, which is enough to be refused. The
  // message must still list the valid words.
  const auto unknown = parse_field_class("Identity");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().code, "INVALID_INPUT");
  EXPECT_NE(unknown.error().message.find("sensitive_personal"), std::string::npos);
  for (const core::Json& bad : {core::Json("secret"), core::Json(3), core::Json::object()}) {
    EXPECT_FALSE(read_field_class(bad)) << bad.dump();
  }
}

// Adds nothing to the base; it gives these tests their own suite name and the ctx they change.
class FieldChangeRights : public test_support::DispatchTest {};

// The first key the caller may not change decides; the owner changes anything.
TEST_F(FieldChangeRights, EachGrantSetChangesItsOwnClasses) {
  // The first set has only Directory, Personal and General keys, so it passes for everybody. The
  // second begins with a free key, which shows that the check goes on past it to kraPin.
  const std::vector<std::string> keys_sets[] = {
      {"name", "address", "customFields"}, {"name", "kraPin"}, {"basicPay"}, {"paymentMethod"}};
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> grants;
    const char* outcomes;  // one letter per key set: y changes, n refused
  };
  // Letters follow the order of keys_sets: "yynn" for hr.sensitive means that kraPin may be
  // changed but pay and payment method may not. The payroll.view row matches the one without
  // grants, because seeing pay gives no right to change it.
  const Case cases[] = {
      {"the device owner", std::nullopt, "yyyy"},
      {"no grant", std::vector<std::string>{}, "ynnn"},
      {"hr.sensitive", std::vector<std::string>{"hr.sensitive"}, "yynn"},
      {"payroll.view", std::vector<std::string>{"payroll.view"}, "ynnn"},
      {"payroll.edit", std::vector<std::string>{"payroll.edit"}, "ynyy"},
  };
  for (const Case& row : cases) {
    if (row.grants) {
      ctx->session_actor = test_support::member_actor(*row.grants);
    } else {
      // Must be cleared explicitly, as ctx is shared by all the rows and would otherwise keep an
      // earlier member.
      ctx->session_actor.reset();
    }
    for (std::size_t i = 0; i < std::size(keys_sets); ++i) {
      const auto checked = check_field_change_rights(*ctx, keys_sets[i]);
      EXPECT_EQ(checked.has_value(), row.outcomes[i] == 'y') << row.name << " set " << i;
      if (!checked) {
        EXPECT_EQ(checked.error().code, "HR_FORBIDDEN");
      }
    }
  }
}

}  // namespace
}  // namespace tavoro::db
