// A dispatch fixture for the eTIMS outbox: invoices of the sales fixture, and
// the signing side played through the engine entry with fixture signatures.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "db/sales/testing/sales_fixture.hpp"

namespace tavoro::db::test_support {

// KRA's signature as the signing side converts it from the agent's receipt.
inline core::Json fixture_signature(std::string_view cu_number) {
  return {{"invoiceNumber", cu_number},
          {"etimsUrl", "https://etims.example/verify/" + std::string(cu_number)},
          {"receiptNumber", "41"},
          {"receiptSignature", "SIG-41"},
          {"signedAt", "2024-02-02T10:00:00Z"}};
}

class OutboxTest : public SalesTest {
 public:
  void SetUp() override {
    SalesTest::SetUp();
    set_module("etims", true);
  }

  // The method's answer, or its error as "CODE: sentence".
  static std::string outcome(const core::Result<core::Json>& reply) {
    return reply ? std::string("ok") : reply.error().code + ": " + reply.error().message;
  }

  // An issued invoice of one 1,000 line at 16% (total 1,160) unless told otherwise.
  std::string invoice(core::Json lines = core::Json::array({line(1'000)})) {
    return created(invoice_input(std::move(lines)))["id"];
  }

  static core::Json sale_input(std::string_view invoice_id, std::string_view ref,
                               std::int64_t subtotal = 1'000, std::int64_t tax = 160,
                               core::Json payload = core::Json::object()) {
    return {{"kind", "sale"},     {"invoiceId", invoice_id}, {"ref", ref},
            {"payload", payload}, {"subtotal", subtotal},    {"tax", tax}};
  }

  static core::Json credit_input(std::string_view invoice_id, std::string_view ref,
                                 std::string_view original_ref, std::int64_t subtotal,
                                 std::int64_t tax, core::Json payload = core::Json::object()) {
    return {{"kind", "credit_note"},
            {"invoiceId", invoice_id},
            {"ref", ref},
            {"originalRef", original_ref},
            {"payload", payload},
            {"subtotal", subtotal},
            {"tax", tax}};
  }

  core::Result<core::Json> enqueue(const core::Json& input) { return run("etimsEnqueue", {input}); }

  std::string queued(const core::Json& input) {
    const core::Json doc = ok("etimsEnqueue", {input});
    return doc.is_object() ? doc["id"].get<std::string>() : std::string();
  }

  core::Result<core::Json> update(std::string_view id, const core::Json& patch) {
    return run("etimsUpdateDoc", {std::string(id), patch});
  }

  core::Result<core::Json> complete(std::string_view id, std::string_view cu_number) {
    return run("etimsCompleteDoc",
               {std::string(id), core::Json{{"signed", fixture_signature(cu_number)}}});
  }

  // The invoice's sale queued under `ref` and signed by KRA.
  std::string signed_sale(std::string_view invoice_id, std::string_view ref,
                          std::int64_t subtotal = 1'000, std::int64_t tax = 160) {
    const std::string id = queued(sale_input(invoice_id, ref, subtotal, tax));
    EXPECT_TRUE(complete(id, "CU-" + std::string(ref)));
    return id;
  }

  // Gives the invoice's lines stock items by SQL while it is off eTIMS: no
  // item can be sold before the stock ledger lands.
  void give_items(std::string_view invoice_id, const std::vector<std::string>& items) {
    for (std::size_t k = 0; k < items.size(); ++k) {
      const std::string path = "$[" + std::to_string(k) + "].itemId";
      ASSERT_TRUE(sql_execute(db(),
                              "UPDATE invoices SET lines_json=json_set(lines_json,?,?) "
                              "WHERE id=?",
                              {path, items[k], std::string(invoice_id)}));
    }
  }

  std::string column(std::string_view sql, SqlParams params = {}) {
    return rows_text(sql, std::move(params));
  }
};

}  // namespace tavoro::db::test_support
