// Construction and destruction of the books context live here, out of the
// header every source includes.
#include "db/base/books_context.hpp"

#include <utility>

namespace tavoro::db {

BooksContext::BooksContext(Connection connection_, HostClock host_clock_,
                           HostIdSource host_id_source_)
    : connection(std::move(connection_)),
      host_clock(std::move(host_clock_)),
      host_id_source(std::move(host_id_source_)) {}

BooksContext::BooksContext(BooksContext&&) noexcept = default;
BooksContext::~BooksContext() = default;

}  // namespace tavoro::db
