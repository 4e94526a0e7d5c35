// Group 11: workflow runs. Its names in the order the group compares them;
// bodies come from the workflow runs domain, and a name it does not bind is
// answered "not mine".
#include <array>
#include <nlohmann/json.hpp>

#include "db/entry/command_group.hpp"
#include "db/entry/groups/group_table.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kWorkflowMethods[] = {
    "wfRuns", "wfNotices", "wfSetPaused", "wfStartRun", "wfApproveRun", "wfRetryRun",
};

constexpr std::array kWorkflowOrder{MethodNames{kWorkflowMethods}};

}  // namespace

std::span<const MethodNames> workflow_method_order() {
  return kWorkflowOrder;
}

GroupOutcome serve_workflow_commands(BooksContext& books, std::string_view method,
                                     std::span<const core::Json> args) {
  static const MethodIndex index(kWorkflowOrder);
  return serve_method_table(index, books, method, args);
}

}  // namespace tavoro::db
