// What the approval tests share over any of the domain fixtures: switching the
// approvals on, saving policies, acting as a member with a role, and deciding.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

// A signed-in member of that id and role, holding the grants.
inline core::Actor approver(std::string id, std::string role, std::vector<std::string> grants,
                            std::optional<std::vector<std::string>> branches = std::nullopt) {
  core::Actor actor = member_actor(std::move(grants), std::move(branches));
  actor.name = id + " name";
  actor.id = std::move(id);
  actor.role = std::move(role);
  return actor;
}

inline core::Json role_step(std::string_view role) {
  return {{"kind", "role"}, {"id", role}};
}

template <class Base>
class ApprovalTest : public Base {
 public:
  void SetUp() override {
    Base::SetUp();
    this->set_module("approvals", true);
  }

  // A saved policy (as the device owner), by id.
  std::string policy(std::string_view kind, std::int64_t min_amount, core::Json steps,
                     core::Json members = core::Json::object()) {
    members["docKind"] = kind;
    members["minAmount"] = min_amount;
    members["steps"] = std::move(steps);
    const core::Json saved = this->ok("saveApprovalPolicy", {members});
    return saved.is_object() ? saved["id"].get<std::string>() : std::string();
  }

  // Runs `method` as `actor` (none: the device owner), restoring the owner after.
  core::Result<core::Json> as(const std::optional<core::Actor>& actor, std::string_view method,
                              std::vector<core::Json> args) {
    this->books().session_actor = actor;
    auto reply = this->run(method, std::move(args));
    this->books().session_actor.reset();
    return reply;
  }

  core::Result<core::Json> decide(const std::optional<core::Actor>& actor, std::string_view kind,
                                  std::string_view id, bool approve, core::Json note = nullptr) {
    return as(actor, "decideApproval",
              {core::Json(kind), core::Json(id), core::Json(approve), std::move(note)});
  }

  core::Json state(std::string_view kind, std::string_view id) {
    return this->ok("approvalState", {core::Json(kind), core::Json(id)});
  }

  static std::string code_of(const core::Result<core::Json>& reply) {
    return reply ? "answered" : reply.error().code + ": " + reply.error().message;
  }
};

}  // namespace tavoro::db::test_support
