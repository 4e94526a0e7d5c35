// The hooks a domain state leaves alone do nothing.
#include "db/base/domain_states.hpp"

namespace tavoro::db {

DomainStateHooks::~DomainStateHooks() = default;

void DomainStateHooks::outermost_write_begun(BooksContext&) {}

std::size_t DomainStateHooks::write_level_begun() const {
  return 0;
}

void DomainStateHooks::write_level_undone(std::size_t) {}

void DomainStateHooks::outermost_write_ended(BooksContext&, bool) {}

std::optional<AuditCoActor> DomainStateHooks::audit_co_actor() const {
  return std::nullopt;
}

}  // namespace tavoro::db
