// Two storekeepers fulfilling one approved stock request at the same moment,
// each on a connection of its own to one book file: the fulfilment reads the
// request again inside its write, so the stock leaves once and both are
// answered with the one fulfilment.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "db/entry/testing/shared_file_fixture.hpp"
#include "db/requests/testing/request_fixture.hpp"

namespace tavoro::db {
namespace {

using core::Json;

class RequestRaceTest : public test_support::SharedFileTest {};

TEST_F(RequestRaceTest, TwoFulfilmentsOfOneRequestIssueTheStockOnce) {
  auto first = open("a-");
  ASSERT_TRUE(first) << first.error().message;
  ok(*first, "setupCompany", test_support::json_args(test_support::kRequestSetup));
  // Both module rows are written straight to the table as enabled, replacing any row already
  // there.
  for (std::string_view module : {"approvals", "requests"}) {
    ASSERT_TRUE(sql_execute(first->connection,
                            "INSERT OR REPLACE INTO modules(id,enabled,changed_at) VALUES(?,1,?)",
                            {std::string(module), std::string(test_support::kFixedNow)}));
  }
  ASSERT_TRUE(sql_execute_batch(first->connection,
                                R"(INSERT INTO employees(id,data_json,created_at,updated_at)
            VALUES('emp-1','{"name":"Amina Otieno"}','2024-01-01T00:00:00Z','2024-01-01T00:00:00Z'))"));
  const std::string soap = ok(*first, "saveStockItem", {Json{{"name", "Soap"}}})["id"];
  const std::string bank = std::get<std::string>(
      query_scalar(first->connection, "SELECT id FROM accounts WHERE code='1020'").value());
  // Ten pieces come in, so the four asked for below can leave and a second issue of four would
  // still find stock. A doubled issue would therefore show in the counts.
  ok(*first, "recordStockMove",
     {Json{{"itemId", soap},
           {"date", "2024-02-01"},
           {"kind", "purchase"},
           {"quantity", 10},
           {"unitCost", 120},
           {"paidFromAccountId", bank}}});
  const Json input = {
      {"kind", "stock"},
      {"employeeId", "emp-1"},
      {"lines",
       {{{"itemId", soap}, {"description", "Soap"}, {"quantity", 4}, {"estimatedCost", 0}}}},
      {"amount", 0}};
  const std::string id = ok(*first, "saveRequest", {input})["id"];
  // Submitting answers approved at once, so the race starts from a request that is ready to
  // fulfil.
  ASSERT_EQ(ok(*first, "submitRequest", {Json(id)})["status"], "approved");

  auto second = open("b-");
  ASSERT_TRUE(second) << second.error().message;
  // Both slots exist before the threads start. Each thread assigns its own element and the vector
  // never grows, so no lock is needed.
  std::vector<core::Result<Json>> replies(2, core::Result<Json>(Json()));
  const std::vector<Json> args = {Json{{"requestId", id}, {"date", "2024-03-01"}}};
  std::thread one([&] { replies[0] = dispatch(*first, "fulfilRequest", args); });
  std::thread two([&] { replies[1] = dispatch(*second, "fulfilRequest", args); });
  // Both threads must be joined before the replies are read, and also before the thread objects go
  // out of scope, which would end the program.
  one.join();
  two.join();

  // The later call must succeed too; an error such as already fulfilled would fail here.
  for (const auto& reply : replies) {
    ASSERT_TRUE(reply) << reply.error().code << ": " << reply.error().message;
  }
  // Equal ids show that the later caller was given the earlier fulfilment.
  EXPECT_EQ((*replies[0])["id"], (*replies[1])["id"]);
  EXPECT_EQ(test_support::query_int(first->connection,
                                    "SELECT COUNT(*) FROM request_events WHERE kind='fulfil'"),
            1);
  EXPECT_EQ(test_support::query_int(first->connection,
                                    "SELECT COUNT(*) FROM stock_moves WHERE kind='issue'"),
            1);
  // 10 bought less 4 issued leaves 6; issuing twice would leave 2. The query needs no filter
  // because the test saves a single item.
  EXPECT_EQ(test_support::query_int(first->connection,
                                    "SELECT CAST(quantity AS INTEGER) FROM stock_items"),
            6);
}

}  // namespace
}  // namespace tavoro::db
