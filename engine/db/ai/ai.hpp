// The assistant as other parts of the engine see it: its method gate and read
// catalogue, and its reply projection (a stand-in until the assistant lands).
#pragma once

#include "db/ai/assistant.hpp"
#include "db/ai/assistant_gate.hpp"
#include "db/ai/engine_call.hpp"
#include "db/ai/read_catalogue.hpp"
