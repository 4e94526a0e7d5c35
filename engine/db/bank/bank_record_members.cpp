/*
 * Holds the constant table of a statement line's members, each with its field class and the way
 * its value is shown, and hands it out through one function. The handle, description, counterparty
 * and reference are shown as Text, the rest AsIs.
 */
#include "db/bank/bank_record_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

// A line of an imported statement: what the bank wrote, and what became of it.
constexpr RecordMember kStatementLineMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, Text},
    {"date", FieldClass::Directory, AsIs},
    {"description", FieldClass::Directory, Text},
    {"counterparty", FieldClass::Directory, Text},
    {"reference", FieldClass::Directory, Text},
    {"amount", FieldClass::Directory, AsIs},
    {"balance", FieldClass::Directory, AsIs},
    {"status", FieldClass::Directory, AsIs},
    {"statementId", FieldClass::Directory, AsIs},
    {"accountId", FieldClass::Directory, AsIs},
    {"moneyAccountId", FieldClass::Directory, AsIs},
    {"categoryId", FieldClass::Directory, AsIs},
    {"suggestedAccountId", FieldClass::Directory, AsIs},
    {"suggestionSource", FieldClass::Directory, AsIs},
    {"suggestedTaxClass", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"source", FieldClass::Directory, AsIs},
};

// Callers reach a member table only through its row here, so a new kind needs both.
constexpr RecordMembers kBankKinds[] = {
    {"statement_line", kStatementLineMembers},
};

}  // namespace

std::span<const RecordMembers> bank_record_members() {
  // The array has static storage, so the span outlives the call.
  return kBankKinds;
}

}  // namespace tavoro::db
