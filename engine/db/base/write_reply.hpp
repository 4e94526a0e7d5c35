// A write transaction whose body answers a JSON reply: the reply of a body that
// succeeded once the write is kept, or the error after everything is undone.
#pragma once

#include <functional>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

using ReplyBody = std::function<core::Result<core::Json>(BooksContext&)>;

core::Result<core::Json> write_transaction_reply(BooksContext& books, const ReplyBody& body);

}  // namespace tavoro::db
