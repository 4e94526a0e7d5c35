#include "db/ai/preview_run.hpp"
