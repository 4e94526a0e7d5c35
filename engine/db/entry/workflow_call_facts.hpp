// What the workflow runs ask of a public operation before a step calls it: its
// effect class, whether it is a pivot, the grant behind it and the money the
// call's body moves.
#pragma once

#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/workflows/workflows.hpp"

namespace tavoro::db {

// NOT_FOUND for an operation the public surface does not offer.
core::Result<WorkflowCallFacts> workflow_call_facts(std::string_view operation,
                                                    const core::Json& body);

}  // namespace tavoro::db
