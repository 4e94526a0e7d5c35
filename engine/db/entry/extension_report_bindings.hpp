// xrReport: bound in the entry, which hands the extension report the books'
// today and the module switches, both kept by the books above the extensions.
#pragma once

#include <span>

#include "db/base/method_binding.hpp"

namespace tavoro::db {

std::span<const BindingTable> extension_report_bindings();

}  // namespace tavoro::db
