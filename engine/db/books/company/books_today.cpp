// The books' today over the host clock and the book's zone.
#include "db/books/company/books_today.hpp"

#include "core/book_today.hpp"
#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/books/company/company.hpp"

namespace tavoro::db {
namespace {

constexpr std::string_view kUtc = "UTC";

}  // namespace

core::Result<std::string> book_time_zone(BooksContext& books) {
  std::optional<std::string> zone = TAVORO_TRY(get_meta_value(books, "business.timezone"));
  // An empty stored zone counts as none and falls through to the pack, so the date code never gets
  // it as a zone name.
  if (zone && !zone->empty()) return std::move(*zone);
  // A failed read here is returned as an error; UTC answers only when there is no pack.
  const std::optional<std::string> pack = TAVORO_TRY(company_pack_id(books));
  return std::string(pack ? core::pack_time_zone(*pack) : kUtc);
}

core::Result<std::string> books_today(BooksContext& books) {
  const std::string now = TAVORO_TRY(clock_now_text(books));
  const std::string zone = TAVORO_TRY(book_time_zone(books));
  return core::books_today(now, zone);
}

}  // namespace tavoro::db
