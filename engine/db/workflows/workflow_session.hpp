// The workflow runs' session state on an open book: the run queue, the trace
// of a traced run, the root of the runs the open write starts, and what kind of
// call is under way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "db/base/books_context.hpp"
#include "db/base/domain_states.hpp"

namespace tavoro::db {

enum class ExtTriggerKind { AfterOperation, OnEvent, Other };

// One workflow trigger of an installed extension that is switched on.
struct ExtTrigger {
  ExtTriggerKind kind = ExtTriggerKind::Other;
  // "{op}@{major}" after an operation; the event key on an event; for a
  // record of an extension's list "created:{type}", "updated:{type}" or
  // "transitioned:{type}:{state}"; for the other kinds their own words.
  std::string key;
  bool paused = false;
  std::string ext_id;
  std::string workflow_id;
};

// The workflow run queue (owned by the workflow runs; the entry reads and sets it).
struct RunQueueState {
  std::vector<std::string> pending_run_ids;
  bool pending_list_known = false;
  bool drain_owed = false;
  bool draining = false;
  bool drain_held = false;
  bool undo_under_way = false;
};

struct WorkflowSession final : DomainStateHooks {
  WorkflowSession();
  ~WorkflowSession() override;

  // Present only while a workflow run is being traced. A write level that
  // rolls back drops what it added.
  std::optional<std::vector<core::Json>> workflow_trace;
  // Root transaction of the workflow runs started by the open outermost write.
  std::optional<std::string> root_run_id;
  RunQueueState run_queue;
  bool workflow_run_active = false;
  // How many runs are under way, one inside another's step.
  std::size_t run_depth = 0;
  // The member who started the run under way by hand: its steps do only
  // what that member's own grants allow.
  std::optional<core::Actor> acting_for;
  // The trigger index and the install history it was built from (the count
  // and the newest clock stamp of the install events).
  std::optional<std::string> trigger_index_source;
  std::vector<ExtTrigger> trigger_index;

  // The runs started by a new outermost write share a fresh root.
  void outermost_write_begun(BooksContext& books) override;
  std::size_t write_level_begun() const override;
  void write_level_undone(std::size_t mark) override;
};

}  // namespace tavoro::db
