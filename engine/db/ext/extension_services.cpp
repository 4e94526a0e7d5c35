// Stand-in: Placeholders of the extension layer's answers to the module switches: no
// extension is installed until that layer lands.
#include "db/ext/ext.hpp"

namespace tavoro::db {

core::Status extension_feature_enabled(BooksContext&, std::string_view feature_id) {
  return std::unexpected(core::module_off(feature_id));
}

core::Result<std::vector<SwitchedOnExtension>> switched_on_extensions(BooksContext&) {
  return std::vector<SwitchedOnExtension>{};
}

}  // namespace tavoro::db
