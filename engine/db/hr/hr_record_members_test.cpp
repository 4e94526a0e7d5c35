// The employee's members as the assistant is handed them carry the classes HR
// gives the same keys, so the two declarations cannot drift apart.
#include <gtest/gtest.h>

#include "db/base/record_members.hpp"
#include "db/hr/hr_record_members.hpp"
#include "db/hr/views/field_classes.hpp"

namespace tavoro::db {
namespace {

TEST(HrRecordMembersTest, AnEmployeeMemberHasTheClassHrGivesItsKey) {
  const auto members = find_record_members(hr_record_members(), "employee");
  ASSERT_TRUE(members);
  for (const RecordMember& member : *members) {
    const FieldClass hr_class = employee_field_class(member.key);
    if (hr_class == FieldClass::General) continue;
    EXPECT_EQ(field_class_word(member.field_class), field_class_word(hr_class)) << member.key;
  }
}

}  // namespace
}  // namespace tavoro::db
