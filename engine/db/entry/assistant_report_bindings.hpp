// The assistant's report and metric reads: bound in the entry, which hands
// them the engine's dispatcher for the report and metric methods they run and
// the books' module switches.
#pragma once

#include <span>

#include "db/ai/read_reports.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> assistant_report_bindings();

// Every method through dispatch, nested in the request; the book context's
// reads through their bodies; the module switches as the books read them.
const AiReadCalls& assistant_read_calls();

}  // namespace tavoro::db
