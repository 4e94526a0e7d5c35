// Stand-in: Stock adjustment requests, waiting for the approvals layer: none can be stored.
#include "db/approvals/stock_adjustment_requests.hpp"

#include <nlohmann/json.hpp>

namespace tavoro::db {

core::Result<core::Json> store_stock_adjustment_request(BooksContext&, std::string_view,
                                                        const core::Json&, core::Amount,
                                                        const std::optional<std::string>&) {
  return std::unexpected(core::approval_unregistered());
}

}  // namespace tavoro::db
