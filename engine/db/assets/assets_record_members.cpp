#include "db/assets/assets_record_members.hpp"

namespace tavoro::db {
namespace {

using enum MemberShown;

// A class: its depreciation policy and the four accounts its assets post to.
constexpr RecordMember kAssetClassMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, Text},
    {"method", FieldClass::Directory, AsIs},
    {"lifeMonths", FieldClass::Directory, AsIs},
    {"annualRateBps", FieldClass::Directory, AsIs},
    {"residualBps", FieldClass::Directory, AsIs},
    {"costAccount", FieldClass::Directory, AsIs},
    {"accumulatedAccount", FieldClass::Directory, AsIs},
    {"expenseAccount", FieldClass::Directory, AsIs},
    {"gainLossAccount", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

// What an asset was registered with. Who holds it is an employee, whom only
// readers of pay meet, as a stock move's employee.
constexpr RecordMember kAssetInputMembers[] = {
    {"tag", FieldClass::Directory, AsIs},
    {"name", FieldClass::Directory, Text},
    {"classId", FieldClass::Directory, AsIs},
    {"branch", FieldClass::Directory, AsIs},
    {"custodianEmployee", FieldClass::Pay, AsIs},
    {"acquisitionDate", FieldClass::Directory, AsIs},
    {"cost", FieldClass::Directory, AsIs},
    {"residual", FieldClass::Directory, AsIs},
    {"openingDepreciation", FieldClass::Directory, AsIs},
    {"depreciatedTo", FieldClass::Directory, AsIs},
    {"serial", FieldClass::Directory, Text},
    {"notes", FieldClass::Directory, Text},
    {"opening", FieldClass::Directory, AsIs},
    {"fundingAccount", FieldClass::Directory, AsIs},
    {"billLineReference", FieldClass::Directory, Text},
};

// An asset, with its class as it stood when the asset was registered.
constexpr RecordMember kAssetMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"tag", FieldClass::Directory, AsIs},
    {"input", FieldClass::Directory, Nested, kAssetInputMembers},
    {"policy", FieldClass::Directory, Nested, kAssetClassMembers},
    {"residual", FieldClass::Directory, AsIs},
    {"postingDate", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

constexpr RecordMember kDepreciationItemMembers[] = {
    {"assetId", FieldClass::Directory, AsIs}, {"classId", FieldClass::Directory, AsIs},
    {"branch", FieldClass::Directory, AsIs},  {"calculated", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},  {"note", FieldClass::Directory, Text},
};

constexpr RecordMember kPostingLineMembers[] = {
    {"accountId", FieldClass::Directory, AsIs},
    {"branch", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},
};

// A month's depreciation: what each asset was charged and the entry's lines.
constexpr RecordMember kDepreciationPreviewMembers[] = {
    {"period", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"items", FieldClass::Directory, Nested, kDepreciationItemMembers},
    {"lines", FieldClass::Directory, Nested, kPostingLineMembers},
    {"total", FieldClass::Directory, AsIs},
};

// A depreciation run, as its list's columns and the stored month it unpacks.
constexpr RecordMember kDepreciationRunMembers[] = {
    {"id", FieldClass::Directory, AsIs},
    {"handle", FieldClass::Directory, AsIs},
    {"period", FieldClass::Directory, AsIs},
    {"entryId", FieldClass::Directory, AsIs},
    {"preview", FieldClass::Directory, Nested, kDepreciationPreviewMembers},
    {"undone", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"items", FieldClass::Directory, Nested, kDepreciationItemMembers},
    {"lines", FieldClass::Directory, Nested, kPostingLineMembers},
    {"total", FieldClass::Directory, AsIs},
    {"foreign", FieldClass::Directory, AsIs},
};

// A month of the asset schedule: each asset's depreciation and the lines it
// posts.
constexpr RecordMember kScheduleItemMembers[] = {
    {"assetId", FieldClass::Directory, AsIs}, {"classId", FieldClass::Directory, AsIs},
    {"branch", FieldClass::Directory, AsIs},  {"calculated", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},  {"note", FieldClass::Directory, Text},
};
constexpr RecordMember kScheduleLineMembers[] = {
    {"accountId", FieldClass::Directory, AsIs},
    {"branch", FieldClass::Directory, AsIs},
    {"amount", FieldClass::Directory, AsIs},
};
constexpr RecordMember kScheduleMonthMembers[] = {
    {"period", FieldClass::Directory, AsIs},
    {"date", FieldClass::Directory, AsIs},
    {"items", FieldClass::Directory, Nested, kScheduleItemMembers},
    {"lines", FieldClass::Directory, Nested, kScheduleLineMembers},
    {"total", FieldClass::Directory, AsIs},
};

constexpr RecordMembers kAssetsKinds[] = {
    {"report:assetSchedule", kScheduleMonthMembers, RecordReply::Whole},
    {"asset_class", kAssetClassMembers},
    {"asset", kAssetMembers},
    {"depreciation_run", kDepreciationRunMembers},
};

}  // namespace

std::span<const RecordMembers> assets_record_members() {
  return kAssetsKinds;
}

}  // namespace tavoro::db
