#include "db/budgets/budgets_record_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

// An account's planned amount for one month, on a branch or on none.
constexpr RecordMember kBudgetLineMembers[] = {
    {"accountId", FieldClass::Directory, AsIs},
    {"month", FieldClass::Directory, AsIs},
    {"branch", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},
};

// A budget version, as its list unpacks the stored record.
constexpr RecordMember kBudgetMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"familyId", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, Text},
    {"year", FieldClass::Directory, AsIs},
    {"version", FieldClass::Directory, AsIs},
    {"versionSeries", FieldClass::Directory, AsIs},
    {"approvalEpoch", FieldClass::Directory, AsIs},
    {"status", FieldClass::Directory, AsIs},
    {"fiscalStart", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kBudgetLineMembers},
    {"note", FieldClass::Directory, Text},
    {"foreign", FieldClass::Directory, AsIs},
};

// An account's line of the budget read against the ledger.
constexpr RecordMember kBudgetVsActualMembers[] = {
    {"accountId", FieldClass::Directory, AsIs}, {"code", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, Text},      {"accountType", FieldClass::Directory, AsIs},
    {"budget", FieldClass::Directory, AsIs},    {"actual", FieldClass::Directory, AsIs},
    {"variance", FieldClass::Directory, AsIs},  {"variancePercent", FieldClass::Directory, AsIs},
};

constexpr RecordMembers kBudgetsKinds[] = {
    {"budget", kBudgetMembers},
    {"report:budgetVsActual", kBudgetVsActualMembers, RecordReply::Whole},
};

}  // namespace

std::span<const RecordMembers> budgets_record_members() {
  return kBudgetsKinds;
}

}  // namespace tavoro::db
