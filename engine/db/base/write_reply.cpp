// The reply-carrying write transaction.
#include "db/base/write_reply.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "db/base/write_transaction.hpp"

namespace tavoro::db {

core::Result<core::Json> write_transaction_reply(BooksContext& books, const ReplyBody& body) {
  // Lives outside the lambda, so it is filled only by a body that succeeded. If the commit then
  // fails, the status check returns that error and the filled reply is dropped with this frame.
  core::Json reply;
  const core::Status written = write_transaction(books, [&](BooksContext& inner) -> core::Status {
    core::Result<core::Json> answered = body(inner);
    if (!answered) return std::unexpected(std::move(answered).error());
    reply = std::move(*answered);
    return {};
  });
  if (!written) return std::unexpected(written.error());
  return reply;
}

}  // namespace tavoro::db
