// The returns filed with KRA from this book, as the practice summary counts them:
// the distinct pairs of working and month read from the meta key kra.filings,
// leaving out filings made against the tax authority's test service.
#pragma once

#include <string>
#include <vector>

#include "core/error.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

inline constexpr std::string_view kKraFilingsMetaKey = "kra.filings";

struct FiledKraPeriod {
  std::string working_id;
  std::string period;  // YYYY-MM

  bool operator==(const FiledKraPeriod&) const = default;
};

// The pairs in the order first met among the first 500 objects of the list; a
// value that is not a JSON array counts as empty. A filing without text for
// either member, with a period other than 7 bytes or a working id over 64 bytes
// is left out.
core::Result<std::vector<FiledKraPeriod>> collect_filed_kra_periods(BooksContext& books);

}  // namespace tavoro::db
