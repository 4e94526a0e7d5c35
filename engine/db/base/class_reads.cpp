/*
 * Searches the session actor's permission list once per class and stops at the first class whose
 * permission is missing.
 */
#include "db/base/class_reads.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace tavoro::db {

bool caller_reads_classes(const BooksContext& books, FieldClasses classes) {
  if (!books.session_actor) return true;
  const std::vector<std::string>& held = books.session_actor->permissions;
  return std::ranges::all_of(classes.classes(), [&](FieldClass one) {
    const auto grant = field_class_view_permission(one);
    // A class without a view permission never blocks the read.
    return !grant || std::ranges::find(held, *grant) != held.end();
  });
}

}  // namespace tavoro::db
