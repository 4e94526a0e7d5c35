// The assistant's name and handle resolvers: a search text turned into ranked
// records of one kind (or of up to four, for aiResolve), read through the
// assistant's list read so that the person's view of the book bounds them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/assistant_resolve.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/engine_call.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/ai/read_queries.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// The assistant's list read (books_find): an entity's rows under a filter, or,
// with a record id, the one row of that list the id names. The reply's `rows`
// are the projected rows; its scope's `truncated` says more matched than came
// back.
using AiListRead = std::function<core::Result<core::Json>(
    BooksContext& books, const FindQuery& query, const std::optional<std::string>& record_id)>;

struct AiResolveCalls {
  AiListRead list_read;
  AiModuleCheck require_module;
};

inline constexpr std::size_t kResolveTextLimit = 120;

// A resolver's read columns, whether the catalogue keeps them as the row
// itself or beside the entity the row searches.
template <class Row>
const AiReadRow& resolver_read(const Row& row) {
  if constexpr (std::is_same_v<Row, AiReadRow>) {
    return row;
  } else {
    return row.read;
  }
}

// The ranked candidates of the resolver whose method is `method`, with its
// grant and module applied first.
core::Result<core::RankedCandidates> resolve_candidates(BooksContext& books,
                                                        const AiResolveCalls& calls,
                                                        std::string_view method,
                                                        const ResolveKindQuery& query);

// The resolver methods' reply: {result_id, candidates, must_ask, margin}.
core::Result<core::Json> resolve_records(BooksContext& books, const AiResolveCalls& calls,
                                         std::string_view method, const ResolveKindQuery& query);

// aiResolve: one to four kinds, each resolved with up to ten candidates, then
// ranked together and cut to the query's limit.
core::Result<core::Json> ai_resolve(BooksContext& books, const AiResolveCalls& calls,
                                    const ResolveQuery& query);

// The method bodies: the resolver methods (a ResolveKindQuery for the called
// name's resolver) and aiResolve (a ResolveQuery).
core::Result<core::Json> resolve_records_method(BooksContext& books, const AiResolveCalls& calls,
                                                std::string_view method,
                                                std::span<const core::Json> args);
core::Result<core::Json> ai_resolve_method(BooksContext& books, const AiResolveCalls& calls,
                                           std::span<const core::Json> args);

}  // namespace tavoro::db
