// Reading the arguments of the company and profile methods and writing replies.
#include "db/books/company/company_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "db/base/method_binding.hpp"
#include "db/books/company/business_profile.hpp"
#include "db/books/company/company.hpp"
#include "db/books/company/company_update.hpp"

namespace tavoro::db {

// A book without a company replies null, so a caller can ask before set-up; the other company
// methods may refuse instead.
static core::Result<core::Json> company_command(BooksContext& books, std::string_view,
                                                std::span<const core::Json>) {
  const std::optional<Company> company = TAVORO_TRY(get_company(books));
  return company ? serialize_company(*company) : core::Json(nullptr);
}

// The patch is read strictly: an unknown key such as currency, or a name that is a number, is
// refused before update_company runs. The reply is the company it returns, not the patch.
static core::Result<core::Json> update_company_command(BooksContext& books, std::string_view,
                                                       std::span<const core::Json> args) {
  const CompanyPatch patch =
      TAVORO_TRY(core::read_checked_record<CompanyPatch>(argument_at(args, 0)));
  const Company company = TAVORO_TRY(update_company(books, patch));
  return serialize_company(company);
}

// Replies with the same serializer as the setter, so a profile looks alike whether read or just
// changed.
static core::Result<core::Json> get_business_profile_command(BooksContext& books, std::string_view,
                                                             std::span<const core::Json>) {
  const BusinessProfile profile = TAVORO_TRY(get_business_profile(books));
  return serialize_business_profile(profile);
}

// The raw argument goes on unread, unlike the company patch above, so set_business_profile itself
// has to check its shape.
static core::Result<core::Json> set_business_profile_command(BooksContext& books, std::string_view,
                                                             std::span<const core::Json> args) {
  const BusinessProfile profile = TAVORO_TRY(set_business_profile(books, argument_at(args, 0)));
  return serialize_business_profile(profile);
}

// Static storage keeps the array alive after the return. A command in this file can be reached by
// name only once it is listed here.
BindingTable company_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"company", company_command},
      {"updateCompany", update_company_command},
      {"getBusinessProfile", get_business_profile_command},
      {"setBusinessProfile", set_business_profile_command},
  };
  return kBindings;
}

}  // namespace tavoro::db
