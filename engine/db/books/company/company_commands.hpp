// The methods of the company record and the business profile: company,
// updateCompany, getBusinessProfile and setBusinessProfile.
#pragma once

#include <span>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"

namespace tavoro::db {

struct BooksContext;

// No arguments. The company with its lock in force, or null before set-up.
core::Result<core::Json> company_command(BooksContext& books, std::string_view method,
                                         std::span<const core::Json> args);

// Argument 0: {name?, startDate?}. The company as changed.
core::Result<core::Json> update_company_command(BooksContext& books, std::string_view method,
                                                std::span<const core::Json> args);

// No arguments. The profile, all eleven keys.
core::Result<core::Json> get_business_profile_command(BooksContext& books, std::string_view method,
                                                      std::span<const core::Json> args);

// Argument 0: an object of some of the profile's keys. The saved profile.
core::Result<core::Json> set_business_profile_command(BooksContext& books, std::string_view method,
                                                      std::span<const core::Json> args);

}  // namespace tavoro::db
