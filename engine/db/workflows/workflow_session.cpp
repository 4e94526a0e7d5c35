// The workflow runs' session state and what it does around writes.
#include "db/workflows/workflow_session.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {
namespace {

// The mark of a level opened while no trace was kept: nothing is cut back.
constexpr std::size_t kUntraced = static_cast<std::size_t>(-1);

}  // namespace

WorkflowSession::WorkflowSession() = default;
WorkflowSession::~WorkflowSession() = default;

void WorkflowSession::outermost_write_begun(BooksContext&) {
  root_run_id.reset();
}

std::size_t WorkflowSession::write_level_begun() const {
  return workflow_trace ? workflow_trace->size() : kUntraced;
}

void WorkflowSession::write_level_undone(std::size_t mark) {
  if (mark != kUntraced && workflow_trace && workflow_trace->size() > mark) {
    workflow_trace->resize(mark);
  }
}

}  // namespace tavoro::db
