// Which audit events tell of a person's private matters, and who may read what
// they say. The log's own grant lets a reader see that such a write happened,
// when and by whom; what it was about (whom a case is against, which leave,
// which document, what pay) stays with the grant that reads the record itself.
// An event about another record (an approval of a document, a notice that could
// not be sent) names that record's kind, and is guarded as its own events are.
#pragma once

#include <span>
#include <string_view>

#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

// An action (exact, or every action after a prefix ending in "." or "_") whose
// detail is of a guarded field class, and the grant that reads that class.
struct AuditDetailGuard {
  std::string_view action;
  std::string_view field_class;
  std::string_view grant;
};

// Every guarded action; an action matching several entries needs each grant.
std::span<const AuditDetailGuard> audit_detail_guards();

// Whether the caller may read the detail of an event with this action and
// stored detail: always for the device owner, otherwise when they hold every
// grant its guards name, and every grant that guards the events of the kind of
// record its detail names.
bool audit_detail_readable(const BooksContext& books, std::string_view action,
                           const core::Json& detail);

}  // namespace tavoro::db
