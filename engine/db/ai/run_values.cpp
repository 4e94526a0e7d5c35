#include "db/ai/run_values.hpp"
