// Stand-in: The assistant's read projection, waiting for the records it projects.
#include "db/ai/assistant.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace tavoro::db {

core::Result<core::Json> ai_project_read(BooksContext&, std::string_view, core::Json reply) {
  return reply;
}

}  // namespace tavoro::db
