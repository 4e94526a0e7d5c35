// The assistant's daily digest (aiDailyDigest): bound in the entry, which hands
// it the engine's dispatcher for the book context it reads the time zone from.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> assistant_digest_bindings();

}  // namespace tavoro::db
