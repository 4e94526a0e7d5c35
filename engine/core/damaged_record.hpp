// The error for one stored record of an open book that cannot be read back,
// where the file itself is a book: the user is told which record to restore
// rather than that the file holds no books. Built in error.cpp beside the other
// INVALID_DATABASE sentence, so the code is spelled once.
#pragma once

#include <string_view>

#include "core/error.hpp"

namespace tavoro::core {

// INVALID_DATABASE "The <record> of these books is damaged. Restore them from a
// backup."; `record` names it ("company record").
EngineError damaged_record(std::string_view record);

}  // namespace tavoro::core
