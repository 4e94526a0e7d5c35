// How the assistant may be handed each member of an employee, a pay run and a
// payslip, declared beside the records' own shapes, which payroll writes
// (db/base/record_members.hpp says how).
#pragma once

#include <span>

#include "db/base/record_members.hpp"

namespace tavoro::db {

// An employee as payroll writes it: its stored record, which HR declares as
// its own kind, and the employee a pay run's line froze.
std::span<const RecordMember> employee_record_members();

std::span<const RecordMembers> payroll_record_members();

}  // namespace tavoro::db
