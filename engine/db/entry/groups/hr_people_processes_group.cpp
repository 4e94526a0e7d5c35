// Group 7: HR cases, performance, training, safety and contracts: the appeal of
// a disciplinary or grievance case and the employee's own case letter,
// performance cycles and reviews with the employee's own goals, self-review,
// check-ins and signature, and training courses, sessions, certificates and
// their cost with the employee's own training. A name whose domain has not
// bound a body yet is not recognised, so it goes on to the next group.
#include <array>
#include <nlohmann/json.hpp>

#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

// clang-format off
constexpr std::string_view kHrPeopleProcessMethods[] = {
    "addMyCheckIn",
    "addPerfCheckIn",
    "addPerfReviews",
    "archiveTrainingCertificate",
    "cancelTrainingSession",
    "closePerfCycle",
    "completeTrainingSession",
    "decideHrCaseAppeal",
    "employeeTraining",
    "getPerfCycle",
    "getPerfReview",
    "getTrainingSession",
    "myCaseLetterPdf",
    "myGoals",
    "myReviewPdf",
    "mySelfReview",
    "myTraining",
    "openPerfCycle",
    "perfCycles",
    "perfReviewPdf",
    "perfReviews",
    "savePerfCycle",
    "savePerfGoals",
    "saveTrainingCertificate",
    "saveTrainingCourse",
    "saveTrainingSession",
    "setTrainingAttendance",
    "signMyReview",
    "signPerfReview",
    "submitManagerReview",
    "trainingCertificates",
    "trainingCostReport",
    "trainingCourses",
    "trainingSessions",
};
// clang-format on

constexpr std::array kHrPeopleProcessOrder{MethodNames{kHrPeopleProcessMethods}};

}  // namespace

std::span<const MethodNames> hr_people_process_method_order() {
  return kHrPeopleProcessOrder;
}

GroupOutcome serve_hr_people_process_commands(BooksContext& books, std::string_view method,
                                              std::span<const core::Json> args) {
  static const MethodIndex index(kHrPeopleProcessOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
