#include "db/ai/intent_checks.hpp"
