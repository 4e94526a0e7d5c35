// The scope block every assistant read carries, filled in: what period and
// filters it covered, how much of it came back, from which revision of the
// book and when. The books' metrics fill theirs the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "db/ai/read_period.hpp"
#include "db/ai/read_queries.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The filter sentences of a list query, in their fixed order.
std::vector<std::string> read_filter_sentences(const ListQuery& filter);

// The scope of a read: the filter sentences, truncation against the counts, the
// book's revision (highest sync clock stamp, else "0") and the host clock.
core::Result<ReadScope> describe_read_filters(BooksContext& books, const ResolvedReadPeriod& period,
                                              const ListQuery& filter, std::uint64_t returned,
                                              std::uint64_t total, std::string_view visibility,
                                              std::string_view definition);

}  // namespace tavoro::db
