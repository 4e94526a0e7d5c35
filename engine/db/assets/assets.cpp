// Stand-in: The asset register, waiting for assets: it has posted no entry.
#include "db/assets/assets.hpp"

namespace tavoro::db {

std::string_view asset_entries_sql() {
  return {};
}

}  // namespace tavoro::db
