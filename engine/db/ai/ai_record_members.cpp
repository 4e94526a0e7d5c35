#include "db/ai/ai_record_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

// An amount as the reads write it: minor units and its text in the currency.
constexpr RecordMember kReadMoneyMembers[] = {
    {"value_minor", FieldClass::Directory, AsIs},
    {"display", FieldClass::Directory, AsIs},
};
// A customer's sum: the handle is the alias the projection wrote already.
constexpr RecordMember kReceivableMembers[] = {
    {"contactId", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"outstanding", FieldClass::Directory, Nested, kReadMoneyMembers},
    {"credit", FieldClass::Directory, Nested, kReadMoneyMembers},
};
constexpr RecordMember kReceivablesMembers[] = {
    {"asAt", FieldClass::Directory, AsIs},
    {"customers", FieldClass::Directory, Nested, kReceivableMembers},
    {"total", FieldClass::Directory, Nested, kReadMoneyMembers},
    {"credits", FieldClass::Directory, Nested, kReceivableMembers},
    {"creditTotal", FieldClass::Directory, Nested, kReadMoneyMembers},
    {"net", FieldClass::Directory, Nested, kReadMoneyMembers},
};

constexpr RecordMembers kAiKinds[] = {
    {"report:aiReceivables", kReceivablesMembers, RecordReply::Whole},
};

}  // namespace

std::span<const RecordMembers> ai_record_members() {
  return kAiKinds;
}

}  // namespace tavoro::db
