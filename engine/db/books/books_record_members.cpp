#include "db/books/books_record_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

// An account of the chart as its list reads it.
constexpr RecordMember kAccountMembers[] = {
    {"id", FieldClass::Directory, AsIs},       {"handle", FieldClass::Directory, AsIs},
    {"code", FieldClass::Directory, AsIs},     {"name", FieldClass::Directory, Text},
    {"type", FieldClass::Directory, AsIs},     {"role", FieldClass::Directory, AsIs},
    {"archived", FieldClass::Directory, AsIs},
};

// A ledger line as an entry carries it.
constexpr RecordMember kEntryLineMembers[] = {
    {"accountId", FieldClass::Directory, AsIs}, {"amount", FieldClass::Directory, AsIs},
    {"memo", FieldClass::Directory, Text},      {"contactId", FieldClass::Directory, AsIs},
    {"branchId", FieldClass::Directory, AsIs},  {"departmentId", FieldClass::Directory, AsIs},
    {"projectId", FieldClass::Directory, AsIs}, {"dims", FieldClass::Directory, AsIs},
};

// A posted entry, its lines nested in it.
constexpr RecordMember kEntryMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"memo", FieldClass::Directory, Text},
    {"source", FieldClass::Directory, AsIs},
    {"sourceRef", FieldClass::Directory, AsIs},
    {"reversesId", FieldClass::Directory, AsIs},
    {"createdById", FieldClass::Directory, AsIs},
    {"createdByName", FieldClass::Directory, Text},
    {"createdAt", FieldClass::Directory, AsIs},
    {"seq", FieldClass::Directory, AsIs},
    {"claimId", FieldClass::Directory, AsIs},
    {"prevHash", FieldClass::Directory, AsIs},
    {"hash", FieldClass::Directory, AsIs},
    // Read and taken away by the payroll guard before the members are kept.
    {"privatePayroll", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
    {"lines", FieldClass::Directory, Nested, kEntryLineMembers},
};

// A branch, department or project.
constexpr RecordMember kDimensionMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"handle", FieldClass::Directory, AsIs},
    {"code", FieldClass::Directory, AsIs},      {"name", FieldClass::Directory, Text},
    {"kind", FieldClass::Directory, AsIs},      {"archived", FieldClass::Directory, AsIs},
    {"isDefault", FieldClass::Directory, AsIs},
};

constexpr RecordMembers kBooksKinds[] = {
    {"account", kAccountMembers},
    {"transaction", kEntryMembers},
    {"dimension", kDimensionMembers},
};

}  // namespace

std::span<const RecordMembers> books_record_members() {
  return kBooksKinds;
}

}  // namespace tavoro::db
