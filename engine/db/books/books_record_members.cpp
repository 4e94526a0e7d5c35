/*
 * Declares, for each kind of record the books answer with, which members it has, how each is
 * classed and whether it is shown as it is, as free text or as a nested record. Nested records
 * point to tables of their own, so the tables are written from the inside out and shared where the
 * same shape recurs, as with entry lines and dimensions. Most kinds are compile-time constants
 * gathered in one list. The held journal is added at run time, because part of it is declared by
 * approvals. Callers receive spans over data that lives as long as the program.
 */
#include "db/books/books_record_members.hpp"

#include <vector>

#include "db/approvals/approvals_record_members.hpp"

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
    {"sourceRef", FieldClass::Directory, Text},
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

// What a categorisation rule matches: its phrases are text the owner typed.
constexpr RecordMember kRuleMatchMembers[] = {
    {"descriptionIncludes", FieldClass::Directory, Text},
    {"descriptionRegex", FieldClass::Directory, Text},
    {"direction", FieldClass::Directory, AsIs},
    {"minAbsAmount", FieldClass::Directory, AsIs},
    {"maxAbsAmount", FieldClass::Directory, AsIs},
    {"sources", FieldClass::Directory, AsIs},
};

// The account a rule puts its lines to.
constexpr RecordMember kRuleTargetMembers[] = {
    {"accountId", FieldClass::Directory, AsIs},
    {"accountCode", FieldClass::Directory, AsIs},
};

// A categorisation rule for statement lines.
constexpr RecordMember kRuleMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, Text},
    {"priority", FieldClass::Directory, AsIs},
    {"label", FieldClass::Directory, Text},
    {"accountId", FieldClass::Directory, AsIs},
    {"taxClass", FieldClass::Directory, AsIs},
    {"match", FieldClass::Directory, Nested, kRuleMatchMembers},
    {"target", FieldClass::Directory, Nested, kRuleTargetMembers},
    {"foreign", FieldClass::Directory, AsIs},
};

// A file attached to an entry, without its bytes.
constexpr RecordMember kAttachmentMembers[] = {
    {"id", FieldClass::Directory, AsIs},        {"handle", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},   {"mime", FieldClass::Directory, AsIs},
    {"createdAt", FieldClass::Directory, AsIs}, {"byteLength", FieldClass::Directory, AsIs},
    {"size", FieldClass::Directory, AsIs},      {"foreign", FieldClass::Directory, AsIs},
};

// An entry as drafted, before it is posted.
constexpr RecordMember kDraftMembers[] = {
    {"date", FieldClass::Directory, AsIs},
    {"memo", FieldClass::Directory, Text},
    {"lines", FieldClass::Directory, Nested, kEntryLineMembers},
    {"source", FieldClass::Directory, AsIs},
    {"sourceRef", FieldClass::Directory, Text},
    {"reversesId", FieldClass::Directory, AsIs},
};

// The company: the book's own name and accounting dates, none of them a
// person's; its read answers the one record, which has no id.
constexpr RecordMember kCompanyMembers[] = {
    {"name", FieldClass::Directory, Text},
    {"packId", FieldClass::Directory, AsIs},
    {"packVersion", FieldClass::Directory, AsIs},
    {"currency", FieldClass::Directory, AsIs},
    {"fiscalYearStart", FieldClass::Directory, AsIs},
    {"createdAt", FieldClass::Directory, AsIs},
    {"startDate", FieldClass::Directory, AsIs},
    {"lockDate", FieldClass::Directory, AsIs},
};

// A column whose value is a single figure. The split statements below have a column of the same
// shape, but there the value nests a whole statement. No kind in this file uses this table; it is
// handed out by dimension_column_members.
constexpr RecordMember kDimensionColumnMembers[] = {
    {"dimension", FieldClass::Directory, Nested, kDimensionMembers},
    {"value", FieldClass::Directory, AsIs},
};

// The reports the books build, each read by the assistant under its own kind:
// figures, account names and the dates of the books' own state; what a person
// wrote in them (a lock's reason, a supplier's name) as free text.
constexpr RecordMember kLockEventMembers[] = {
    {"at", FieldClass::Directory, AsIs},     {"action", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},   {"previous", FieldClass::Directory, AsIs},
    {"reason", FieldClass::Directory, Text},
};

// The rows under "accounts" in the close checklist. The account's name is text someone typed and
// is marked so; the other members are not.
constexpr RecordMember kChecklistAccountMembers[] = {
    {"accountId", FieldClass::Directory, AsIs},    {"name", FieldClass::Directory, Text},
    {"reconciledTo", FieldClass::Directory, AsIs}, {"hasStatements", FieldClass::Directory, AsIs},
    {"done", FieldClass::Directory, AsIs},
};
// The record under "stock" in the close checklist. It holds no free text.
constexpr RecordMember kChecklistStockMembers[] = {
    {"trackedItems", FieldClass::Directory, AsIs},
    {"countedItems", FieldClass::Directory, AsIs},
    {"lastCount", FieldClass::Directory, AsIs},
    {"oversoldItems", FieldClass::Directory, AsIs},
};
// The two unpaid amounts are classed as pay, the only members in this file's own tables that are
// not Directory. The counts of employees and runs beside them stay Directory, so a new member that
// tells what people are paid needs its class chosen with care.
constexpr RecordMember kChecklistPayrollMembers[] = {
    {"period", FieldClass::Directory, AsIs},     {"activeEmployees", FieldClass::Directory, AsIs},
    {"postedRuns", FieldClass::Directory, AsIs}, {"draftRuns", FieldClass::Directory, AsIs},
    {"netUnpaid", FieldClass::Pay, AsIs},        {"statutoryUnpaid", FieldClass::Pay, AsIs},
};
// The rows under "checks" in the close checklist; the kind tells them apart.
constexpr RecordMember kChecklistCheckMembers[] = {
    {"kind", FieldClass::Directory, AsIs},
    {"done", FieldClass::Directory, AsIs},
    {"open", FieldClass::Directory, AsIs},
};
// Four members nest the tables above, which must therefore be declared first. The pay class sits
// on the payroll table's own members, while the "payroll" member that holds them is Directory.
constexpr RecordMember kCloseChecklistMembers[] = {
    {"periodStart", FieldClass::Directory, AsIs},
    {"periodEnd", FieldClass::Directory, AsIs},
    {"lockDate", FieldClass::Directory, AsIs},
    {"locked", FieldClass::Directory, AsIs},
    {"toReview", FieldClass::Directory, AsIs},
    {"accounts", FieldClass::Directory, Nested, kChecklistAccountMembers},
    {"stock", FieldClass::Directory, Nested, kChecklistStockMembers},
    {"payroll", FieldClass::Directory, Nested, kChecklistPayrollMembers},
    {"vatRegistered", FieldClass::Directory, AsIs},
    {"taxesReviewed", FieldClass::Directory, AsIs},
    {"checks", FieldClass::Directory, Nested, kChecklistCheckMembers},
};

// The two ends of the period, nested in the tax working below.
constexpr RecordMember kPeriodMembers[] = {
    {"from", FieldClass::Directory, AsIs},
    {"to", FieldClass::Directory, AsIs},
};
// The label of a line is free text, its amount and emphasis are not.
constexpr RecordMember kTaxWorkingLineMembers[] = {
    {"label", FieldClass::Directory, Text},
    {"amount", FieldClass::Directory, AsIs},
    {"emphasis", FieldClass::Directory, AsIs},
};
// The warnings are marked as free text directly, with no table of their own, whereas the lines
// nest one. The title is shown as it is, unlike the labels of the lines.
constexpr RecordMember kTaxWorkingMembers[] = {
    {"title", FieldClass::Directory, AsIs},
    {"period", FieldClass::Directory, Nested, kPeriodMembers},
    {"lines", FieldClass::Directory, Nested, kTaxWorkingLineMembers},
    {"warnings", FieldClass::Directory, Text},
    {"dueDate", FieldClass::Directory, AsIs},
    {"usesUnverifiedRules", FieldClass::Directory, AsIs},
    {"obligation", FieldClass::Directory, AsIs},
};

// An account's line of a ledger statement.
constexpr RecordMember kStatementRowMembers[] = {
    {"accountId", FieldClass::Directory, AsIs}, {"code", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, Text},      {"type", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},    {"debit", FieldClass::Directory, AsIs},
    {"credit", FieldClass::Directory, AsIs},
};
// A statement body and not a kind by itself: it reaches the list of kinds only through
// SplitStatement. Income and expenses use the same row table as the other two statements, so a
// member added to that table is declared for all three.
constexpr RecordMember kProfitAndLossBody[] = {
    {"income", FieldClass::Directory, Nested, kStatementRowMembers},
    {"expenses", FieldClass::Directory, Nested, kStatementRowMembers},
    {"totalIncome", FieldClass::Directory, AsIs},
    {"totalExpenses", FieldClass::Directory, AsIs},
    {"netProfit", FieldClass::Directory, AsIs},
};
// Three sections of rows, a total for each, and the flag that tells whether the sheet balances.
constexpr RecordMember kBalanceSheetBody[] = {
    {"assets", FieldClass::Directory, Nested, kStatementRowMembers},
    {"liabilities", FieldClass::Directory, Nested, kStatementRowMembers},
    {"equity", FieldClass::Directory, Nested, kStatementRowMembers},
    {"totalAssets", FieldClass::Directory, AsIs},
    {"totalLiabilities", FieldClass::Directory, AsIs},
    {"totalEquity", FieldClass::Directory, AsIs},
    {"balanced", FieldClass::Directory, AsIs},
};
// A single list of rows with a total for each side, in place of the sections of the other two
// statements.
constexpr RecordMember kTrialBalanceBody[] = {
    {"rows", FieldClass::Directory, Nested, kStatementRowMembers},
    {"totalDebit", FieldClass::Directory, AsIs},
    {"totalCredit", FieldClass::Directory, AsIs},
    {"balanced", FieldClass::Directory, AsIs},
};
// A statement's total and, split by a dimension, one column per branch,
// department or project holding the same statement.
template <const auto& Body>
struct SplitStatement {
  // The body is a template parameter taken by reference, so each statement gets its own pair of
  // tables and the array keeps its length. This table comes before kMembers because kMembers names
  // it in its initialiser.
  static constexpr RecordMember kColumn[] = {
      {"dimension", FieldClass::Directory, Nested, kDimensionMembers},
      {"value", FieldClass::Directory, Nested, Body},
  };
  // The same body stands under the total and under each column's value. For profit and loss,
  // netProfit is thus declared both at total.netProfit and at columns.value.netProfit, and a
  // member added to the body appears in both places.
  static constexpr RecordMember kMembers[] = {
      {"total", FieldClass::Directory, Nested, Body},
      {"columns", FieldClass::Directory, Nested, kColumn},
  };
};

// One supplier's row. The name is what a person wrote and is free text; the contact id and the
// amounts are shown as they are.
constexpr RecordMember kAgedSupplierMembers[] = {
    {"contactId", FieldClass::Directory, AsIs},  {"supplierName", FieldClass::Directory, Text},
    {"current", FieldClass::Directory, AsIs},    {"days1To30", FieldClass::Directory, AsIs},
    {"days31To60", FieldClass::Directory, AsIs}, {"days61To90", FieldClass::Directory, AsIs},
    {"days90Plus", FieldClass::Directory, AsIs}, {"outstanding", FieldClass::Directory, AsIs},
    {"credit", FieldClass::Directory, AsIs},     {"netPayable", FieldClass::Directory, AsIs},
};
// The amounts outstanding, credit and netPayable appear here for the whole report and again in
// each supplier's row, so a renamed figure has to change in both tables.
constexpr RecordMember kAgedPayablesMembers[] = {
    {"asAt", FieldClass::Directory, AsIs},
    {"suppliers", FieldClass::Directory, Nested, kAgedSupplierMembers},
    {"outstanding", FieldClass::Directory, AsIs},
    {"credit", FieldClass::Directory, AsIs},
    {"netPayable", FieldClass::Directory, AsIs},
};

// The name on the left is the key of a kind, with reports under a "report:" prefix. The first five
// kinds leave the reply form at its default; the company and the reports set it to Whole. The kind
// "journal" is absent here because its members cannot be a compile-time constant;
// books_record_members adds it.
constexpr RecordMembers kBooksKinds[] = {
    {"account", kAccountMembers},
    {"transaction", kEntryMembers},
    {"dimension", kDimensionMembers},
    {"rule", kRuleMembers},
    {"attachment", kAttachmentMembers},
    {"company", kCompanyMembers, RecordReply::Whole},
    {"report:lockHistory", kLockEventMembers, RecordReply::Whole},
    {"report:closeChecklist", kCloseChecklistMembers, RecordReply::Whole},
    {"report:taxWorking", kTaxWorkingMembers, RecordReply::Whole},
    {"report:profitAndLoss", SplitStatement<kProfitAndLossBody>::kMembers, RecordReply::Whole},
    {"report:balanceSheet", SplitStatement<kBalanceSheetBody>::kMembers, RecordReply::Whole},
    {"report:trialBalance", SplitStatement<kTrialBalanceBody>::kMembers, RecordReply::Whole},
    {"report:agedPayables", kAgedPayablesMembers, RecordReply::Whole},
};

}  // namespace

// Lets other parts of the engine nest the same dimension column without declaring it again. The
// table is a constant, so the span does not expire.
std::span<const RecordMember> dimension_column_members() {
  return kDimensionColumnMembers;
}

// Both vectors are built once, on the first call, and never change afterwards. Their order
// matters: the list of kinds refers to the held journal, which therefore comes first.
std::span<const RecordMembers> books_record_members() {
  // A journal held for approval: its list unpacks the stored draft beside its
  // columns, and its one-at-a-time read nests the draft and its approval state,
  // which approvals declares (so the span is built on first use).
  static const std::vector<RecordMember> kHeldJournal = [] {
    // The draft is nested here for the one-at-a-time read. The approval members are fetched while
    // this runs, not during the start of the program, so nothing depends on the order in which
    // source files set up their globals.
    std::vector<RecordMember> members = {
        {"id", FieldClass::Directory, AsIs},
        {"handle", FieldClass::Directory, AsIs},
        {"requesterId", FieldClass::Directory, AsIs},
        {"discardedAt", FieldClass::Directory, AsIs},
        {"draft", FieldClass::Directory, Nested, kDraftMembers},
        {"approval", FieldClass::Directory, Nested, approval_state_members()},
        {"entryId", FieldClass::Directory, AsIs},
        {"foreign", FieldClass::Directory, AsIs},
    };
    // The draft's members are added once more at the top level for the list, which unpacks them.
    // The 8 members above and these 6 make 14, so the memo is declared both as "memo" and as
    // "draft.memo". No name occurs twice at the top level, and a member added to either table
    // should keep it so.
    members.insert(members.end(), std::begin(kDraftMembers), std::end(kDraftMembers));
    return members;
  }();
  static const std::vector<RecordMembers> kKinds = [] {
    // Starts from a copy of the 13 constant kinds; the journal added next makes 14.
    std::vector<RecordMembers> kinds(std::begin(kBooksKinds), std::end(kBooksKinds));
    // The held journal is a static constant, so a view of it kept in this row stays valid for as
    // long as the list does.
    kinds.push_back({"journal", kHeldJournal});
    return kinds;
  }();
  return kKinds;
}

}  // namespace tavoro::db
