#include "db/ai/step_runner.hpp"
