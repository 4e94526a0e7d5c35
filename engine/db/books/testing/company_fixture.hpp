// Tests only: a book with a company record, called through the engine entry, and
// the reading of its audit rows.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "db/books/company/company.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db::test_support {

inline constexpr std::string_view kDukaCompany =
    R"({"name":"Duka","packId":"ke","packVersion":"2026.10.1","currency":"KES",)"
    R"("fiscalYearStart":"01-01","createdAt":"2024-03-01T09:30:00.000Z",)"
    R"("startDate":"2024-01-01","lockDate":null})";

class CompanyTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    ASSERT_TRUE(set_meta_value(*ctx, kCompanyMetaKey, kDukaCompany));
  }

  // The reply of a call that must succeed.
  core::Json ok(std::string_view method, std::string_view args = "[]") {
    auto reply = call(method, args);
    EXPECT_TRUE(reply) << method << " " << args << ": " << reply.error().message;
    return reply ? std::move(*reply) : core::Json();
  }

  // The error of a call that must fail.
  core::EngineError refused(std::string_view method, std::string_view args = "[]") {
    auto reply = call(method, args);
    EXPECT_FALSE(reply) << method << " " << args;
    return reply ? core::EngineError{} : reply.error();
  }

  // The detail of the newest audit row of an action, parsed; null when none.
  core::Json last_audit(std::string_view action) {
    const auto detail =
        query_scalar(db(), "SELECT detail FROM audit_log WHERE action=? ORDER BY id DESC LIMIT 1",
                     {SqlValue(std::string(action))});
    if (!detail || !std::holds_alternative<std::string>(*detail)) return nullptr;
    return core::parse_json(std::get<std::string>(*detail));
  }

  std::string stored_meta(std::string_view key) {
    const auto value = get_meta_value(*ctx, key);
    return value && *value ? **value : std::string();
  }
};

}  // namespace tavoro::db::test_support
