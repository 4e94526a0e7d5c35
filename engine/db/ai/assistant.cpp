// Stand-in: The assistant's read projection, waiting for the records it projects.
#include "db/ai/assistant.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace tavoro::db {

core::Result<core::Json> ai_project_read(BooksContext& books, std::string_view projection_kind,
                                         core::Json reply) {
  AiProjectionProbe& probe = ai_projection_probe(books);
  ++probe.projected;
  probe.last_kind = projection_kind;
  return reply;
}

AiProjectionProbe& ai_projection_probe(BooksContext& books) {
  return books.state<AiProjectionProbe>();
}

}  // namespace tavoro::db
