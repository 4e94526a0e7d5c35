// The assistant as other parts of the engine see it: its method gate and read
// catalogue, its reply projection, the taint of its threads, its book context
// and its intent checks.
#pragma once

#include <span>

#include "db/ai/assistant_gate.hpp"
#include "db/ai/book_context.hpp"
#include "db/ai/change_store.hpp"
#include "db/ai/engine_call.hpp"
#include "db/ai/intent_checks.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/read_projection.hpp"
#include "db/ai/thread_taint.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// The assistant's methods over its own tables (aiThreadTaint).
std::span<const BindingTable> ai_bindings();

}  // namespace tavoro::db
