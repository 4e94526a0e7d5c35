// The automatic tasks of every block switched on, held to the engine's run
// budgets together: one change starts the tasks of every block that listens
// to what it does, and their steps start others in any block, so a block
// checked alone can still make a change start more than the engine runs.
#pragma once

#include <optional>
#include <span>

#include "ext/manifest.hpp"
#include "ext/operation_catalogue.hpp"

namespace tavoro::ext {

enum class ChainBudget {
  Depth,          // tasks would start each other more than kRunDepthBudget deep
  RunsPerChange,  // one change would start more than kRunsPerChangeBudget tasks
};

// The budget that switching on `switching_on` beside the `others` (switched
// on, with their paused workflows left out) would pass, where the others alone
// stayed within it; none when it passes none.
std::optional<ChainBudget> chain_budget_passed_with(const Manifest& switching_on,
                                                    std::span<const Manifest> others,
                                                    const Capabilities& catalogue);

}  // namespace tavoro::ext
