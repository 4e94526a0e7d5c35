// KRA's eTIMS at the loopback stand-in, told the answers to supplier invoices
// and sent the sales as the interface tells and sends them: a device tells KRA
// every answer its books offer to tell (answered, KRA not told, nothing holding
// it), then records KRA heard; it sends every sale its outbox offers to send
// (open, nothing holding it), then records KRA's signature. The stand-in keeps
// each answer and sale it took, so a test reads what KRA holds.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "db/sync/testing/sync_device.hpp"
#include "fakes/kra-etims/kra_etims_fake.hpp"
#include "fakes/raw_http.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/test_authority.hpp"

namespace tavoro::db::test_support {

class KraTeller {
 public:
  KraTeller() {
    fakes::KraDeviceSetup setup;
    setup.serial = "SN-1";
    setup.tin = "P051234567X";
    station_ = kra_.add_device(setup);
    kra_.set_check_item_codes(false);
    const fakes::RawAnswer init =
        post("selectInitInfo", R"({"tin":"P051234567X","bhfId":"00","dvcSrlNo":"SN-1"})",
             {{"Content-Type", "application/json"}, {"tin", station_.tin}, {"bhfId", "00"}});
    EXPECT_EQ(init.status, 200) << init.body;
  }

  // What the device's books offer to tell, told and recorded as heard.
  void tell_from(SyncDevice& device) {
    const auto rows = device.call("etimsPurchases");
    ASSERT_TRUE(rows) << device.node() << ": " << rows.error().message;
    for (const core::Json& row : *rows) {
      if (row["decision"].is_null() || row["kraState"] != "pending" || !row["kraHold"].is_null()) {
        continue;
      }
      core::Json answer = {{"invcNo", ++number_},
                           {"spplrTin", row["supplierPin"]},
                           {"spplrInvcNo", row["invoiceNumber"]},
                           {"pchsSttsCd", row["decision"] == "accepted" ? "02" : "04"}};
      ASSERT_NO_FATAL_FAILURE(declare("insertTrnsPurchase", answer));
      const auto heard = device.call("etimsPurchaseSent", {row["id"]});
      ASSERT_TRUE(heard) << device.node() << ": " << heard.error().message;
    }
  }

  // What the device's outbox offers to send, sent and recorded as signed.
  void send_sales_from(SyncDevice& device) {
    const auto docs = device.call("etimsDocs", {{{"open", true}}});
    ASSERT_TRUE(docs) << device.node() << ": " << docs.error().message;
    for (const core::Json& doc : *docs) {
      if (doc["kind"] != "sale" || !doc.value("kraHold", core::Json()).is_null()) continue;
      const double total = static_cast<double>(doc["total"].get<std::int64_t>()) / 100;
      core::Json sale = {
          {"tin", station_.tin}, {"bhfId", station_.bhf_id},
          {"invcNo", ++number_}, {"trdInvcNo", doc["ref"]},
          {"orgInvcNo", 0},      {"rcptTyCd", "S"},
          {"totAmt", total},     {"itemList", core::Json::array({{{"itemSeq", 1}, {"qty", 1.0}}})}};
      ASSERT_NO_FATAL_FAILURE(declare("saveTrnsSales", sale));
      const std::string number = std::to_string(number_);
      const core::Json signature = {{"invoiceNumber", "KRACU-" + number},
                                    {"etimsUrl", "https://etims.example/verify/" + number},
                                    {"receiptNumber", number},
                                    {"receiptSignature", "SIG-" + number},
                                    {"signedAt", "2024-03-04T10:00:00Z"}};
      const auto signed_doc = device.call("etimsCompleteDoc", {doc["id"], {{"signed", signature}}});
      ASSERT_TRUE(signed_doc) << device.node() << ": " << signed_doc.error().message;
    }
  }

  // The trader invoice numbers of the sales KRA holds, in the order it took them.
  std::vector<std::string> sales() const {
    std::vector<std::string> refs;
    for (const auto& [number, body] : kra_.records(station_.tin, station_.bhf_id).sales) {
      refs.push_back(core::parse_json(body).value("trdInvcNo", ""));
    }
    return refs;
  }

  // The status codes of the answers KRA holds, in the order it took them:
  // "02" accepted, "04" rejected.
  std::vector<std::string> answers() const {
    std::vector<std::string> codes;
    for (const auto& [number, body] : kra_.records(station_.tin, station_.bhf_id).purchases) {
      codes.push_back(core::parse_json(body).value("pchsSttsCd", ""));
    }
    return codes;
  }

 private:
  // Sent as the station's device, which KRA takes.
  void declare(const std::string& endpoint, const core::Json& body) {
    const fakes::RawAnswer answer = post(endpoint, body.dump(),
                                         {{"Content-Type", "application/json"},
                                          {"tin", station_.tin},
                                          {"bhfId", station_.bhf_id},
                                          {"cmcKey", station_.cmc_key}});
    ASSERT_EQ(core::parse_json(answer.body).value("resultCd", ""), "000") << answer.body;
  }

  fakes::RawAnswer post(const std::string& endpoint, const std::string& body,
                        const std::map<std::string, std::string>& headers) {
    const std::string request = fakes::raw_post("/etims-api/" + endpoint, headers, body);
    return fakes::read_raw_answer(fakes::exchange_tls(kra_.port(), request, authority_.ca_cert));
  }

  fakes::TempDir folder_;
  fakes::TestAuthority authority_ = fakes::TestAuthority::create(folder_.path());
  fakes::KraEtimsFake kra_{authority_};
  fakes::KraDeviceSetup station_;
  std::int64_t number_ = 0;
};

}  // namespace tavoro::db::test_support
