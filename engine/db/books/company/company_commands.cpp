// Reading the arguments of the company and profile methods and writing replies.
#include "db/books/company/company_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/books/company/business_profile.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/company_update.hpp"
#include "db/command_group.hpp"

namespace tavoro::db {

core::Result<core::Json> company_command(BooksContext& books, std::string_view,
                                         std::span<const core::Json>) {
  const std::optional<Company> company = TAVORO_TRY(get_company(books));
  return company ? serialize_company(*company) : core::Json(nullptr);
}

core::Result<core::Json> update_company_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json> args) {
  const CompanyPatch patch = TAVORO_TRY(read_checked_record<CompanyPatch>(argument_at(args, 0)));
  const Company company = TAVORO_TRY(update_company(books, patch));
  return serialize_company(company);
}

core::Result<core::Json> get_business_profile_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json>) {
  const BusinessProfile profile = TAVORO_TRY(get_business_profile(books));
  return serialize_business_profile(profile);
}

core::Result<core::Json> set_business_profile_command(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const BusinessProfile profile = TAVORO_TRY(set_business_profile(books, argument_at(args, 0)));
  return serialize_business_profile(profile);
}

}  // namespace tavoro::db
