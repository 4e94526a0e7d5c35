// Every method body the domains bind, gathered once: the base's own methods,
// each domain's tables and the entry's own (batch). The command groups take a
// name's body from here; they keep only their order of names.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

struct DomainBindings {
  std::string_view domain;
  std::span<const BindingTable> tables;
};

// The domains in the order their tables are gathered.
std::span<const DomainBindings> domain_bindings();

// Gathers every domain's tables once, which installs the sides the domains
// lend the layers below them as they are gathered (HR's people for the
// self-service gate, its approval routing, payroll's links). Every request
// runs it before its first check: gathered only when a body is first looked
// up, they would come after the head had checked a process's first request.
void install_domain_sides();

// The body bound to `name`, or null when no domain binds it.
MethodBody bound_body(std::string_view name);

// The text form bound beside that body, or null when the method has none.
RawMethodBody bound_raw_body(std::string_view name);

}  // namespace tavoro::db
