#include "db/hr/hr_record_members.hpp"

#include "db/payroll/payroll_record_members.hpp"

namespace tavoro::db {

std::span<const RecordMembers> hr_record_members() {
  // An employee's record is the one payroll writes, and declares.
  static const RecordMembers kHrKinds[] = {
      {"employee", employee_record_members()},
  };
  return kHrKinds;
}

}  // namespace tavoro::db
