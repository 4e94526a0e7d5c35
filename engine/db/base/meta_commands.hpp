// The bodies of getMeta and setMeta: one meta setting read or written by key,
// under the store's key rules (get_meta_value, set_meta_value).
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

struct BooksContext;

// The methods of this file and their bodies.
BindingTable meta_bindings();

}  // namespace tavoro::db
