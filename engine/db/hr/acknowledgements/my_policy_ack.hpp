// An employee acknowledging a policy, or the privacy notice, for themselves in
// self-service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::db {

struct MyPolicyAck {
  std::string policy_id;
  std::uint32_t version = 0;
};

// {policyId, version} or the two values in that order; anything else, a third
// key included, is the fields error.
core::Result<MyPolicyAck> read_my_policy_ack(const core::Json& argument);

// A draft, an archived policy and no policy at all are one answer, NOT_FOUND
// "Policy not found"; with `privacy` the policy must be of the privacy notice
// kind. Then the acknowledgement as the employee's own, in its own write.
core::Status acknowledge_my_policy(BooksContext& books, std::string_view employee_id,
                                   const MyPolicyAck& ack, bool privacy);

}  // namespace tavoro::db
