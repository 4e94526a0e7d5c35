// Stand-in: Credit-note requests, waiting for the approvals layer: none can be stored.
#include "db/approvals/credit_note_requests.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

core::Result<core::Json> store_credit_note_request(BooksContext&, bool, std::string_view,
                                                   const core::Json&, core::Amount,
                                                   const std::optional<std::string>&) {
  return std::unexpected(core::approval_unregistered());
}

}  // namespace tavoro::db
