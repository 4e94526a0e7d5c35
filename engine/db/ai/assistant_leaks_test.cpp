// What the assistant may read, read through every assistant read the catalogue
// lists: a member without the payroll grant meets no payroll figure, reason or
// employee in any reply, and nobody, the payroll member and the device owner
// included, meets an employee's KRA PIN.
#include <gtest/gtest.h>

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/actor.hpp"
#include "db/ai/collection_projection.hpp"
#include "db/ai/read_catalogue.hpp"
#include "db/base/audit.hpp"
#include "db/base/modules.hpp"
#include "db/base/write_transaction.hpp"
#include "db/payroll/testing/posted_run.hpp"

namespace tavoro::db {
namespace {

const AuditAction kPayeOverrideSaved{"payroll.paye_override.saved", FieldClass::Pay};
const AuditAction kAdvanceRecorded{"payroll.advance.recorded", FieldClass::Pay};

using core::Json;

constexpr std::string_view kKraPin = "A123456789B";

class AssistantLeaksTest : public test_support::PostedRunTest {
 public:
  void SetUp() override {
    PostedRunTest::SetUp();
    for (const ModuleDef& module : module_table()) set_module(module.id, true);
    store_employee("emp-baraka", test_support::pay_record("Zawadi Mutheu", 9'000'000));
    ASSERT_FALSE(create().empty()) << "a run with a payslip";
    const auto audited = write_transaction(*ctx, [](BooksContext& inner) -> core::Status {
      TAVORO_TRY(write_audit_log(inner, kPayeOverrideSaved,
                                 Json{{"employeeId", "emp-baraka"},
                                      {"paye", 2'468'013},
                                      {"reason", "KRA ruling for Zawadi Mutheu"}}));
      return write_audit_log(inner, kAdvanceRecorded,
                             Json{{"employeeId", "emp-baraka"}, {"amount", 777'700}});
    });
    ASSERT_TRUE(audited) << audited.error().message;
  }

  // Every reply the assistant can be given: each catalogue method called as it
  // is, each list through aiFind and each record kind through aiGet, for the
  // employee and the first audit event. Refusals carry no record, so only the
  // answers are kept.
  std::vector<std::pair<std::string, std::string>> every_reply(const core::Actor& reader) {
    std::vector<std::pair<std::string, std::string>> replies;
    const auto keep = [&](std::string label, std::string_view method, const Json& arg) {
      const std::vector<Json> args = arg.is_null() ? std::vector<Json>{} : std::vector<Json>{arg};
      ctx->session_actor = reader;
      const auto reply = dispatch(*ctx, method, args);
      ctx->session_actor.reset();
      if (reply) replies.emplace_back(std::move(label), reply->dump());
    };
    std::vector<std::string_view> methods;
    for (const AiEntityRow& row : ai_entities()) methods.push_back(row.read.method);
    for (const AiReadRow& row : ai_reports()) methods.push_back(row.method);
    for (std::string_view method : methods) {
      keep(std::string(method), method, nullptr);
      keep(std::string(method) + " {}", method, Json::object());
    }
    for (const AiEntityRow& row : ai_entities()) {
      if (!collection_projection(row.read.key)) continue;
      keep("aiFind " + std::string(row.read.key), "aiFind",
           Json{{"entity", row.read.key}, {"fields", "detailed"}});
      for (std::string_view id : {"emp-baraka", "1"}) {
        keep("aiGet " + std::string(row.kind), "aiGet", Json{{"kind", row.kind}, {"id", id}});
      }
    }
    return replies;
  }
};

TEST_F(AssistantLeaksTest, AMemberWithoutThePayrollGrantReadsNoPayroll) {
  const core::Actor sales = test_support::actor_via(
      core::ActorVia::assistant(), {"sales.view", "reports.view", "people.view", "stock.view"});
  const auto replies = every_reply(sales);
  bool read_audit = false;
  for (const auto& [read, text] : replies) {
    read_audit = read_audit || text.find("payroll.paye_override.saved") != std::string::npos;
    for (std::string_view secret :
         std::initializer_list<std::string_view>{"KRA ruling", "Zawadi", "24,680.13", "2468013",
                                                 "7,777.00", "777700", "emp-baraka", kKraPin}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << read << " shows " << secret;
    }
  }
  EXPECT_TRUE(read_audit) << "the audit trail itself is readable: what happened, not its detail";
}

TEST_F(AssistantLeaksTest, NobodyReadsAnEmployeesKraPin) {
  core::Actor owner = core::device_owner_actor();
  owner.via = core::ActorVia::assistant();
  const core::Actor payroll = test_support::actor_via(
      core::ActorVia::assistant(), {"payroll.view", "reports.view", "people.view"});
  for (const core::Actor& reader : {payroll, owner}) {
    const auto replies = every_reply(reader);
    bool read_employee = false;
    for (const auto& [read, text] : replies) {
      read_employee = read_employee || text.find("emp-baraka") != std::string::npos;
      EXPECT_EQ(text.find(kKraPin), std::string::npos) << reader.id << ": " << read;
    }
    EXPECT_TRUE(read_employee) << reader.id << " reads the employee";
  }
}

}  // namespace
}  // namespace tavoro::db
