// The change records' compact text is the core's (core/compact_text.hpp).
#pragma once

#include "core/compact_text.hpp"

namespace tavoro::changes {

using core::append_double;
using core::append_integer;
using core::append_text;
using core::append_tree_text;
using core::append_unsigned;
using core::integer_value;
using core::put_member;
using core::tree_text;

}  // namespace tavoro::changes
