// Tests only: a Kenyan book registered to a KRA PIN, with eTIMS on, outbox
// documents written with plain SQL as the queue leaves them, and requests made
// under a station session as a host serving cloud books attaches one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/base/store.hpp"
#include "db/sales/testing/sales_fixture.hpp"
#include "db/tax_links/tax_links.hpp"

namespace tavoro::db::test_support {

inline constexpr std::string_view kBooksPin = "P051234567X";
// How a call's refusal reads in these tests: "CODE: sentence".
inline constexpr std::string_view kCheckFieldsRefusal =
    "INVALID_INPUT: Check the fields, kind and valid dates. Amounts must be whole minor units "
    "greater than zero where required.";
inline constexpr std::string_view kTooLongRefusal =
    "INVALID_INPUT: This text is too long. Shorten it and try again.";
inline constexpr std::string_view kSalePayload =
    R"({"traderInvoiceNumber":"INV-0001","items":[{"name":"Maize flour","quantity":1}]})";

class StationTest : public SalesTest {
 public:
  void SetUp() override {
    SalesTest::SetUp();
    set_module("etims", true);
    ok("setBusinessProfile", R"([{"taxId":"P051234567X"}])");
  }

  // The station computer of a KRA device, registered to the books' PIN.
  static EtimsStationIdentity identity(std::string device_id = "dev-1") {
    return EtimsStationIdentity{.install_id = "inst-1",
                                .device_id = std::move(device_id),
                                .serial = "KRACU0100000001",
                                .tin = std::string(kBooksPin),
                                .bhf_id = "00",
                                .name = "Front desk"};
  }

  // Requests from now on come from that station, signed in as a member who
  // may link it and sign; with a link id when the station has linked.
  void as_station(std::optional<EtimsStationIdentity> station,
                  std::optional<std::string> link_id = std::nullopt) {
    set_local_etims_station(books(), LocalEtimsStation{.key = "session-1",
                                                       .identity = std::move(station),
                                                       .link_id = std::move(link_id)});
    ctx->session_actor = member_actor({"settings.edit", "etims.sign", "tax.view", "tax.edit"});
  }

  // The desktop's own requests: no station session, the device owner acting.
  void as_desktop() {
    set_local_etims_station(books(), std::nullopt);
    ctx->session_actor.reset();
  }

  // Links that station and goes on as it, presenting the new link's id.
  core::Json linked(const EtimsStationIdentity& station = identity()) {
    as_station(station);
    const core::Json status = ok("etimsStationLink");
    as_station(station, status["link"]["id"].get<std::string>());
    return status;
  }

  // An outbox document in that state, as the queue writes it, of an invoice of
  // its own (an invoice has one sale document).
  void queue(std::string_view id, std::string_view state = "PENDING",
             std::string_view kind = "sale", std::string_view payload = kSalePayload) {
    ++seq_;
    const std::string invoice_id = created(invoice_input({line(1'000)}))["id"].get<std::string>();
    const SqlValue original = kind == "sale" ? SqlValue() : SqlValue(std::string("INV-0001"));
    const auto done = sql_execute(
        db(),
        "INSERT INTO etims_outbox(id,ref,kind,invoice_id,original_ref,seq,state,payload_json,"
        "subtotal,tax,created_at,updated_at) VALUES(?,?,?,?,?,?,?,?,1000,160,?,?)",
        {std::string(id), "REF-" + std::string(id), std::string(kind), invoice_id, original,
         std::int64_t{seq_}, std::string(state), std::string(payload), std::string(kFixedNow),
         std::string(kFixedNow)});
    ASSERT_TRUE(done) << done.error().message;
  }

  // The reply of a call that must succeed.
  core::Json ok(std::string_view method, std::string_view args = "[]") {
    auto reply = call(method, args);
    EXPECT_TRUE(reply) << method << " " << args << ": " << reply.error().message;
    return reply ? std::move(*reply) : core::Json();
  }

  // The error of a call that must fail, as "CODE: sentence".
  std::string refused(std::string_view method, std::string_view args = "[]") {
    auto reply = call(method, args);
    EXPECT_FALSE(reply) << method << " " << args;
    return reply ? std::string("answered") : reply.error().code + ": " + reply.error().message;
  }

  std::int64_t audit_rows(std::string_view action) {
    const auto value =
        query_scalar(db(), "SELECT COUNT(*) FROM audit_log WHERE action=?", {std::string(action)});
    return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value)
                                                                 : -1;
  }

  // The detail of the newest audit row of an action, parsed; null when none.
  core::Json last_audit(std::string_view action) {
    const auto detail =
        query_scalar(db(), "SELECT detail FROM audit_log WHERE action=? ORDER BY id DESC LIMIT 1",
                     {std::string(action)});
    if (!detail || !std::holds_alternative<std::string>(*detail)) return nullptr;
    return core::parse_json(std::get<std::string>(*detail));
  }

 private:
  int seq_ = 0;
};

}  // namespace tavoro::db::test_support
