// The one entry through which every engine method is called by name: the books
// host, batches, the public surface, the assistant and workflow steps all come
// through here and pass the dispatcher head.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

core::Result<core::Json> dispatch(BooksContext& books, std::string_view method,
                                  std::span<const core::Json> args);

}  // namespace tavoro::db
