// Stand-in: The eTIMS station status and outbox, waiting for the eTIMS records: no link, empty.
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db {

core::Result<EtimsOutboxSummary> etims_outbox_summary(BooksContext&) {
  return EtimsOutboxSummary{};
}

core::Result<std::int64_t> etims_signed_sale_count(BooksContext&) {
  return 0;
}

core::Result<double> etims_outbox_credited_quantity(BooksContext&, std::string_view,
                                                    std::string_view) {
  return 0.0;
}

}  // namespace tavoro::db
