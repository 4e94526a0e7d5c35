// Stand-in: Placeholders of the extension layer's record types: until that layer lands no
// extension is installed, so no record type is found and no access is given.
#include "db/ext/ext.hpp"

namespace tavoro::db {

core::Result<ExtRecordType> load_ext_for_type(BooksContext&, std::string_view) {
  return std::unexpected(core::not_found("That list is not installed in these books."));
}

core::Status require_ext_access(BooksContext&, const ExtRecordType&, std::string_view) {
  return std::unexpected(core::no_permission(
      "Your role cannot do this with this list. Ask the owner to give your role access."));
}

}  // namespace tavoro::db
