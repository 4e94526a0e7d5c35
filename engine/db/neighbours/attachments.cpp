// The attachment store's least behaviour: not served yet.
#include "db/neighbours/attachments.hpp"

#include "db/dispatch_head.hpp"

namespace tavoro::db {

core::Result<std::string> check_entry_attachment(BooksContext&, const NewAttachment&) {
  return std::unexpected(core::invalid_input(kUnknownRequest));
}

core::Result<StoredAttachment> load_attachment(BooksContext&, std::string_view) {
  return std::unexpected(core::invalid_input(kUnknownRequest));
}

}  // namespace tavoro::db
