// Group 1: assistant, approvals, requests, rewards and exports. Its bodies land
// with their domains; until then it serves only what is built.
#include <nlohmann/json.hpp>

#include "db/command_group.hpp"

namespace tavoro::db {

GroupOutcome serve_assistant_and_approvals(BooksContext&, std::string_view,
                                           std::span<const core::Json>) {
  return std::optional<core::Json>{};
}

}  // namespace tavoro::db
