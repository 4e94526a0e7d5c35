#include "db/hr/profile_requests/profile_requests_bindings.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/result.hpp"
#include "db/hr/profile_requests/profile_requests.hpp"

namespace tavoro::db {
namespace {

core::Result<core::Json> profile_change_requests_body(BooksContext& books, std::string_view,
                                                      std::span<const core::Json> args) {
  const HrQuery query = TAVORO_TRY(parse_hr_query(argument_at(args, 0)));
  const std::vector<ProfileChangeRequest> requests =
      TAVORO_TRY(list_profile_change_requests(books, query));
  core::Json out = core::Json::array();
  for (const ProfileChangeRequest& request : requests) {
    out.push_back(serialize_profile_change_request(request));
  }
  return out;
}

core::Result<core::Json> decide_profile_change_body(BooksContext& books, std::string_view,
                                                    std::span<const core::Json> args) {
  const ProfileChangeDecision decision =
      TAVORO_TRY(read_profile_change_decision(argument_at(args, 0)));
  const ProfileChangeRequest decided = TAVORO_TRY(decide_profile_change(books, decision));
  return serialize_profile_change_request(decided);
}

}  // namespace

BindingTable hr_profile_requests_bindings() {
  static constexpr MethodBinding kBindings[] = {
      {"decideProfileChange", decide_profile_change_body},
      {"profileChangeRequests", profile_change_requests_body},
  };
  return kBindings;
}

}  // namespace tavoro::db
