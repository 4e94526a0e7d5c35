#include "db/ai/result_checks.hpp"
