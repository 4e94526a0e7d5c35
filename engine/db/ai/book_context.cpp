#include "db/ai/book_context.hpp"
