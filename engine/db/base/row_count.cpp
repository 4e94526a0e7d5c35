/*
 * Runs a scalar query and narrows its 64-bit answer to 32 bits.
 */
#include "db/base/row_count.hpp"

#include <limits>
#include <variant>

#include "core/result.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

core::Result<std::uint32_t> count_rows(BooksContext& books, std::string_view query,
                                       SqlParams params) {
  const SqlValue value = TAVORO_TRY(query_scalar(books.connection, query, params));
  const auto* count = std::get_if<std::int64_t>(&value);
  // get_if gives null for any other type, so the pointer is tested before it is read; the range
  // tests keep the cast lossless.
  if (count == nullptr || *count < 0 || *count > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(core::storage_error());
  }
  return static_cast<std::uint32_t>(*count);
}

}  // namespace tavoro::db
