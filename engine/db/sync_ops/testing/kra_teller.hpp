// KRA's eTIMS at the loopback stand-in, told the answers to supplier invoices
// as the interface tells them: a device tells KRA every answer its books offer
// to tell (answered, KRA not told, nothing holding it), then records KRA heard.
// The stand-in keeps each answer it took, so a test reads what KRA heard.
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
      const fakes::RawAnswer told = post("insertTrnsPurchase", answer.dump(),
                                         {{"Content-Type", "application/json"},
                                          {"tin", station_.tin},
                                          {"bhfId", station_.bhf_id},
                                          {"cmcKey", station_.cmc_key}});
      ASSERT_EQ(core::parse_json(told.body).value("resultCd", ""), "000") << told.body;
      const auto heard = device.call("etimsPurchaseSent", {row["id"]});
      ASSERT_TRUE(heard) << device.node() << ": " << heard.error().message;
    }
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
