// The methods of the company record and the business profile: company,
// updateCompany, getBusinessProfile and setBusinessProfile.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/method_binding.hpp"

namespace tavoro::db {

struct BooksContext;

// The methods of this file and their bodies.
BindingTable company_bindings();

}  // namespace tavoro::db
