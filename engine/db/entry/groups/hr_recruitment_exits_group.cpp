// Group 8: HR recruitment (openings, candidates and their pipeline, offers and
// hiring, the retention of candidates' details), then the workplace safety
// duties: the safety overview, incidents and their investigation, corrective actions, the
// committee and its meetings, inspections, and the employee's own incident
// reports. A name whose domain has not bound a body yet is not recognised, so
// it goes on to the next group.
#include <array>
#include <nlohmann/json.hpp>

#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

// clang-format off
constexpr std::string_view kHrRecruitmentExitMethods[] = {
    "jobOpenings",
    "getJobOpening",
    "candidates",
    "getCandidate",
    "candidateCv",
    "offerLetterPdf",
    "recruitmentSettings",
    "saveJobOpening",
    "submitJobOpening",
    "closeJobOpening",
    "saveCandidate",
    "attachCandidateCv",
    "moveCandidate",
    "deleteCandidateData",
    "saveScorecard",
    "saveJobOffer",
    "sendJobOffer",
    "recordOfferResponse",
    "hireCandidate",
    "saveRecruitmentSettings",
    "closeSafetyIncident",
    "finishSafetyAction",
    "getSafetyIncident",
    "investigateSafetyIncident",
    "myIncidents",
    "recordInspection",
    "reportMyIncident",
    "safetyActions",
    "safetyCommittee",
    "safetyIncidents",
    "safetyInspections",
    "safetyOverview",
    "saveInspectionTemplate",
    "saveSafetyAction",
    "saveSafetyIncident",
    "saveSafetyMeeting",
    "saveSafetyMember",
};
// clang-format on

constexpr std::array kHrRecruitmentExitOrder{MethodNames{kHrRecruitmentExitMethods}};

}  // namespace

std::span<const MethodNames> hr_recruitment_exit_method_order() {
  return kHrRecruitmentExitOrder;
}

GroupOutcome serve_hr_recruitment_exit_commands(BooksContext& books, std::string_view method,
                                                std::span<const core::Json> args) {
  static const MethodIndex index(kHrRecruitmentExitOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
