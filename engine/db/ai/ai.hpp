// The assistant as other parts of the engine see it: its method gate and read
// catalogue and list read, its reply projection, who it acts for with that
// person's preferences, mode and aliases, the taint of its threads, its book
// context and its intent checks, the owner policy and the automatic apply
// decision.
#pragma once

#include <span>

#include "db/ai/actor.hpp"
#include "db/ai/aliases.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/assistant_modes.hpp"
#include "db/ai/auto_apply_decision.hpp"
#include "db/ai/book_context.hpp"
#include "db/ai/change_store.hpp"
#include "db/ai/engine_call.hpp"
#include "db/ai/intent_checks.hpp"
#include "db/ai/owner_policy.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/read_projection.hpp"
#include "db/ai/reads.hpp"
#include "db/ai/thread_taint.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

// The assistant's methods over its own tables (aiThreadTaint).
std::span<const BindingTable> ai_bindings();

// The assistant's settings: aiPolicy, aiPolicySave, aiPrefs, aiPrefsSave,
// aiMode and aiModeSave.
BindingTable ai_settings_bindings();

}  // namespace tavoro::db
