// The change records' read errors are the core's records-by-shape errors.
#pragma once

#include "core/read_error.hpp"

namespace tavoro::changes {

using core::describe;
using core::duplicate_field;
using core::found_text;
using core::invalid_length;
using core::invalid_type;
using core::invalid_value;
using core::missing_field;
using core::read_message;
using core::ReadError;
using core::ReadFault;
using core::ReadResult;
using core::ReadStatus;
using core::unknown_field;
using core::unknown_variant;

}  // namespace tavoro::changes
