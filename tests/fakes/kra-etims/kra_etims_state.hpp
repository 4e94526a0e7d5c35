// What the KRA fake keeps and the answers of its endpoints, shared by the
// server (which checks nothing of a body) and the endpoints (which never see
// the wire). Kept free of the JSON library: bodies come and go as text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/kenya_time.hpp"
#include "fakes/kra-etims/kra_etims_fake.hpp"

namespace tavoro::fakes {

// A record KRA lists from the KRA time it was made.
struct KraListed {
  std::string at;    // yyyyMMddHHmmss
  std::string json;  // one element of the list
};

struct KraStation {
  std::string serial;
  std::string cmc_key;
  std::int64_t last_sale_invc_no = 0;  // numbers at or below it were declared before
  KraBranchRecords records;
  std::vector<KraListed> supplier_sales;
  std::vector<KraListed> import_items;
};

struct KraEtimsFake::State {
  FakeClock clock;
  std::string software_version = "1.0.0";
  bool check_item_codes = true;
  bool consecutive_invoices = false;
  std::map<std::string, KraDeviceSetup> devices;  // by serial
  std::set<std::string> initialised;              // serials
  std::map<std::string, KraStation> stations;     // by kra_branch_key
  std::vector<std::string> notices;
  std::string cls_list;
  std::string item_cls_list;
  std::string lists_changed_at = "20200101000000";
};

// One request as the endpoints read it.
struct KraCall {
  std::string endpoint;
  std::string content_type;
  std::optional<std::string> tin;
  std::optional<std::string> bhf_id;
  std::optional<std::string> cmc_key;
  std::string body;
  std::string now;  // KRA time, yyyyMMddHHmmss
};

// An endpoint's answer: an HTTP status other than 200 (then no envelope), or
// the envelope's code, message and `data` (JSON text; empty for null).
struct KraReply {
  int status = 200;
  std::string result_cd = "000";
  std::string result_msg = "It is succeeded";
  std::string data;
};

std::string kra_branch_key(const std::string& tin, const std::string& bhf_id);

// The endpoint names the fake serves.
const std::set<std::string>& kra_endpoints();

// Device set-up, time, version, code lists and notices; every other endpoint
// goes to answer_kra_declaration once the headers name an initialised station.
KraReply answer_kra_call(KraEtimsFake::State& state, const KraCall& call);
KraReply answer_kra_declaration(KraEtimsFake::State& state, KraStation& station,
                                const KraCall& call);

// The default `clsList` and `itemClsList` arrays.
std::string default_kra_code_lists();
std::string default_kra_item_classes();

}  // namespace tavoro::fakes
