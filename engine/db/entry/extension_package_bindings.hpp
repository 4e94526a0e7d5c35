// extInspect and the five setup methods of packages: bound in the entry, which
// hands the extensions domain the books' module switches and today.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> extension_package_bindings();

}  // namespace tavoro::db
