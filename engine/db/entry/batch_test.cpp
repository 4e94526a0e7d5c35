#include "db/entry/batch.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/base/store.hpp"
#include "db/entry/testing/dispatch_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

TEST(ResolveBatchRefs, ReferencesToEarlierResults) {
  const std::vector<Json> results = {
      Json::parse(R"({"id":"inv-1","lines":[{"id":"l-1"},{"id":"l-2"}]})"), Json("second")};
  struct Case {
    std::string value;
    std::string expected;  // JSON text, or the refusal's message
  };
  const std::string kNotRun = "A batch step refers to a step that has not run";
  const std::vector<Case> cases = {
      {R"({"$result":0,"path":["id"]})", R"("inv-1")"},
      {R"({"$result":0,"path":["lines",-1,"id"]})", R"("l-2")"},
      {R"({"$result":0,"path":["lines",0,"id"]})", R"("l-1")"},
      {R"({"$result":0,"path":["lines",5,"id"]})", "null"},
      {R"({"$result":0,"path":["missing","id"]})", "null"},
      {R"({"$result":1})", R"("second")"},
      {R"({"$result":1,"path":[],"note":"ignored"})", R"("second")"},
      {R"({"$json":{"invoice":{"$result":0,"path":["id"]}}})", R"("{\"invoice\":\"inv-1\"}")"},
      {R"({"$result":0,"$json":1,"path":["id"]})", R"("inv-1")"},
      {R"([{"a":{"$result":1}},2])", R"([{"a":"second"},2])"},
      {R"({"$result":2})", kNotRun},
      {R"({"$result":-1})", kNotRun},
      {R"({"$result":"0"})", kNotRun},
      {R"({"$result":0.5})", kNotRun},
      {R"({"$result":0,"path":"id"})", "A batch result path must be an array"},
  };
  for (const Case& c : cases) {
    const auto resolved = resolve_batch_refs(Json::parse(c.value), results, 0);
    const std::string got = resolved ? resolved->dump() : resolved.error().message;
    EXPECT_EQ(got, c.expected) << c.value;
  }
  Json deep = Json::object({{"$result", 0}});
  for (int i = 0; i < 65; ++i) deep = Json::array({deep});
  EXPECT_EQ(resolve_batch_refs(deep, results, 0).error().message,
            "This batch is too deeply nested");
}

class BatchTest : public test_support::DispatchTest {
 protected:
  // Stands in for the command bodies: records each step and answers from
  // `replies`, or fails the step named `failing`.
  BatchStepCall recording_call() {
    return [this](BooksContext& books, std::string_view method,
                  std::span<const Json> args) -> core::Result<Json> {
      seen.push_back(
          {{"method", method}, {"args", Json(std::vector<Json>(args.begin(), args.end()))}});
      if (method == failing) return std::unexpected(core::invalid_input("Step failed"));
      TAVORO_TRY(set_meta_value(books, "checklist." + std::string(method), "done"));
      return Json{{"id", "id-of-" + std::string(method)}, {"lines", {{{"id", "line-1"}}}}};
    };
  }
  core::Result<Json> run(std::string_view args) {
    return batch_command(*ctx, test_support::json_args(args), recording_call());
  }
  std::int64_t batch_audits() {
    return count("SELECT count(*) FROM audit_log WHERE action='batch.apply'");
  }

  std::vector<Json> seen;
  std::string failing;
};

TEST_F(BatchTest, AStepUsesAnEarlierStepsResult) {
  const auto reply = run(R"([[
      {"method":"createInvoice","args":[{"draft":true}]},
      ["recordInvoicePayment",[{"$result":0,"path":["id"]},{"line":{"$result":0,"path":["lines",-1,"id"]}}]]
    ], "Opening balances"])");
  ASSERT_TRUE(reply) << reply.error().message;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1]["args"], Json::parse(R"(["id-of-createInvoice",{"line":"line-1"}])"));
  EXPECT_EQ((*reply)[1]["id"], "id-of-recordInvoicePayment");
  EXPECT_EQ(batch_audits(), 1);
  EXPECT_EQ(test_support::query_int(db(),
                                    "SELECT json_extract(detail,'$.steps') FROM audit_log WHERE "
                                    "action='batch.apply'"),
            2);
}

TEST_F(BatchTest, AFailingStepUndoesTheWholeBatch) {
  failing = "issueInvoice";
  const auto reply = run(R"([[
      {"method":"createInvoice","args":[]},
      {"method":"createBill","args":[]},
      {"method":"issueInvoice","args":[{"$result":0,"path":["id"]}]},
      {"method":"voidInvoice","args":[]}
    ]])");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "Step failed");
  EXPECT_EQ(seen.size(), 3u) << "no step runs after the failing one";
  EXPECT_EQ(count("SELECT count(*) FROM meta WHERE key LIKE 'checklist.%'"), 0);
  EXPECT_EQ(batch_audits(), 0);
  EXPECT_EQ(ctx->write_depth, 0u);
}

TEST_F(BatchTest, AReferenceToALaterStepUndoesTheBatch) {
  const auto reply = run(R"([[
      {"method":"createInvoice","args":[]},
      {"method":"issueInvoice","args":[{"$result":1}]}
    ]])");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "A batch step refers to a step that has not run");
  EXPECT_EQ(count("SELECT count(*) FROM meta"), 0);
}

TEST_F(BatchTest, StepListAndLabelChecks) {
  const std::string kNotBatchable = "This request can't be part of a batch";
  const auto steps = [](std::size_t n) {
    Json list = Json::array();
    for (std::size_t i = 0; i < n; ++i)
      list.push_back({{"method", "listAccounts"}, {"args", Json::array()}});
    return list;
  };
  struct Case {
    Json args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {Json::array(), kNotBatchable},
      {Json::array({"listAccounts"}), kNotBatchable},
      {Json::parse(R"([[{"method":"batch","args":[]}]])"), kNotBatchable},
      {Json::parse(R"([[{"method":"postEntry"}]])"), kNotBatchable},
      {Json::parse(R"([[{"method":"postEntry","args":{}}]])"), kNotBatchable},
      {Json::parse(R"([[{"method":"postEntry","args":[],"label":"x"}]])"), kNotBatchable},
      {Json::parse(R"([[["postEntry"]]])"), kNotBatchable},
      {Json::parse(R"([[{"method":"postEntry","args":[{"date":"2024-02-30"}]}]])"), kNotBatchable},
      {Json::parse(R"([[{"method":"listAccounts","args":[]}], 5])"),
       std::string(core::kCheckFields)},
      {Json::parse(R"([[]])"), "Nothing to apply"},
      {Json::array({steps(2'001), std::string(4'097, 'l')}),
       "Too many changes at once. Apply them in smaller groups"},
      {Json::array({steps(2'000), std::string(4'097, 'l')}), "Shorten the batch label"},
  };
  for (const Case& c : cases) {
    const std::vector<Json> args(c.args.begin(), c.args.end());
    const auto reply = batch_command(*ctx, args, recording_call());
    ASSERT_FALSE(reply) << c.args.dump().substr(0, 120);
    EXPECT_EQ(reply.error().message, c.message) << c.args.dump().substr(0, 120);
  }
  EXPECT_TRUE(seen.empty()) << "every refusal comes before the first step";

  const std::vector<Json> largest = {steps(2'000), std::string(4'096, 'l')};
  const auto reply = batch_command(*ctx, largest, recording_call());
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->size(), 2'000u);
}

TEST_F(BatchTest, ThroughTheEntryEveryStepPassesTheHead) {
  set_module("sales", false);
  const auto reply = call("batch", R"([[{"method":"createInvoice","args":[]}], "Sales"])");
  ASSERT_FALSE(reply) << "batch is a read; its step still needs its module";
  EXPECT_EQ(reply.error().code, "MODULE_OFF");
  EXPECT_EQ(batch_audits(), 0);
}

}  // namespace
}  // namespace tavoro::db
