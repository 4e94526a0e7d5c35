// The KRA fake's header checks, device initialisation, time, software version,
// code lists and notices.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "core/json.hpp"
#include "fakes/kra-etims/kra_etims_state.hpp"

namespace tavoro::fakes {
namespace {

using core::Json;

// Sets only the code and the message. The HTTP status stays at the default of KraReply, because a
// refusal by KRA is an ordinary answer with a code in its envelope; compare the 415 in
// answer_kra_call, which sets the status instead.
KraReply refusal(std::string code, std::string message) {
  KraReply reply;
  reply.result_cd = std::move(code);
  reply.result_msg = std::move(message);
  return reply;
}

// Not a failure but KRA's way to say that a query matched nothing. It leaves data unset, so
// callers return this instead of an empty list.
KraReply no_records() {
  return refusal("001", "There is no search result");
}

// Tests the shape only, 14 digits, and not whether they form a real date. That shape is what lets
// the callers compare times as plain text: with a fixed width and the year first, text order is
// time order. The type is tested first because get_ref throws for a value that is no string.
bool is_kra_datetime(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() != 14) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Gives 0 to 15 in either case of letter, so f and F are both 15, and -1 for any other character,
// which form_pairs uses to recognise an escape that is not one.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The pairs of a form-encoded body, '+' read as a space and %XX as its byte.
std::map<std::string, std::string> form_pairs(const std::string& body) {
  std::map<std::string, std::string> pairs;
  std::size_t start = 0;
  // The bound includes body.size() so that the last pair is still read. For a=1&b=2, of size 7,
  // the first end is 3 and the next start 4, then end is 7 and start becomes 8, which ends the
  // loop. An empty body passes once with an empty pair.
  while (start <= body.size()) {
    // Without a further & the search gives npos, which min brings back to the end of the body.
    const auto end = std::min(body.find('&', start), body.size());
    const std::string pair = body.substr(start, end - start);
    const auto equals = pair.find('=');
    std::string value;
    // Only the first = divides name from value, so later ones belong to the value. A name without
    // = gets an empty value.
    const std::string raw = equals == std::string::npos ? "" : pair.substr(equals + 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '+') {
        value += ' ';
      } else if (raw[i] == '%' && i + 2 < raw.size() && hex_value(raw[i + 1]) >= 0 &&
                 hex_value(raw[i + 2]) >= 0) {
        // For %2F this is 2 * 16 + 15 = 47, a slash. The index then moves over the two digits, and
        // the loop's own step moves past the last of them.
        value += static_cast<char>(hex_value(raw[i + 1]) * 16 + hex_value(raw[i + 2]));
        i += 2;
      } else {
        value += raw[i];
      }
    }
    // Skips the empty pieces that a doubled or trailing & leaves. Names are stored undecoded, and
    // when a name occurs twice the later value wins.
    if (!pair.empty()) pairs[pair.substr(0, equals)] = value;
    start = end + 1;
  }
  return pairs;
}

// Members are sent in the order they are assigned here, which the tests pin by the first name, the
// last name and a count of 24. A new member therefore belongs at its place in KRA's order.
Json init_info(const KraDeviceSetup& device) {
  Json info = Json::object();
  info["tin"] = device.tin;
  info["taxprNm"] = device.taxpayer_name;
  info["bsnsActv"] = "";
  info["bhfId"] = device.bhf_id;
  info["bhfNm"] = device.branch_name;
  info["prvncNm"] = "NAIROBI";
  info["dstrtNm"] = "WESTLANDS";
  info["sctrNm"] = "PARKLANDS";
  info["locDesc"] = "";
  // Branch 00 is the one reported as headquarters.
  info["hqYn"] = device.bhf_id == "00" ? "Y" : "N";
  info["mgrNm"] = "";
  info["mgrTelNo"] = "";
  info["mgrEmail"] = "";
  info["dvcId"] = device.dvc_id;
  info["sdcId"] = device.sdc_id;
  info["mrcNo"] = device.mrc_no;
  info["intrlKey"] = device.intrl_key;
  info["signKey"] = device.sign_key;
  info["cmcKey"] = device.cmc_key;
  info["lastSaleInvcNo"] = device.last_sale_invc_no;
  info["lastPchsInvcNo"] = device.last_pchs_invc_no;
  info["lastRcptNo"] = device.last_rcpt_no;
  info["lastZreportRptNo"] = device.last_zreport_rpt_no;
  info["vatTyCd"] = device.vat_ty_cd;
  return info;
}

// Looks the device up by serial alone and then checks the PIN before the earlier initialisation,
// so a foreign PIN gets 903 even for a device that is installed. Nothing in the state changes
// until all the checks have passed.
KraReply select_init_info(KraEtimsFake::State& state, const Json& body) {
  // The order of these tests matters: a const Json may be indexed only by a name it has, and get
  // throws on a value that is no string.
  if (!body.is_object() || !body.contains("dvcSrlNo") || !body["dvcSrlNo"].is_string()) {
    return refusal(kKraInvalidRequest, "dvcSrlNo is required");
  }
  const auto device = state.devices.find(body["dvcSrlNo"].get<std::string>());
  if (device == state.devices.end()) {
    return refusal("901", "It is not a valid device serial number");
  }
  const KraDeviceSetup& setup = device->second;
  if (!body.contains("tin") || body["tin"] != setup.tin) {
    return refusal("903", "This device type is not allowed for this tin and branch");
  }
  if (state.initialised.contains(setup.serial)) {
    return refusal("902", "This device is installed already");
  }
  state.initialised.insert(setup.serial);
  // The station is stored under the branch of the device, not the one asked for: a request for 00
  // by a device of branch 01 opens 01. Only these three fields are written, so anything else an
  // existing station holds is kept.
  KraStation& station = state.stations[kra_branch_key(setup.tin, setup.bhf_id)];
  station.serial = setup.serial;
  station.cmc_key = setup.cmc_key;
  station.last_sale_invc_no = setup.last_sale_invc_no;
  Json data = Json::object();
  data["info"] = init_info(setup);
  KraReply reply;
  reply.data = data.dump();
  return reply;
}

// Reads the form itself, since answer_kra_call hands JSON endpoints a parsed body but not this
// one. Of the pairs only tin, bhfId and dvcSrlNo are used; others, such as fnlIntlVer, have no
// effect on the answer.
KraReply select_sw_version(const KraEtimsFake::State& state, const KraCall& call) {
  const auto pairs = form_pairs(call.body);
  // Once this loop is through, the three names are known to exist, so the calls to at below cannot
  // throw.
  for (const char* name : {"tin", "bhfId", "dvcSrlNo"}) {
    if (!pairs.contains(name) || pairs.at(name).empty()) {
      return refusal(kKraInvalidRequest, std::string(name) + " is required");
    }
  }
  // The form names the same taxpayer branch as the headers, as a JSON body must.
  if (pairs.at("tin") != call.tin || pairs.at("bhfId") != call.bhf_id) {
    return refusal(kKraInvalidRequest, "The tin or bhfId of the body differs from the header");
  }
  const auto station = state.stations.find(kra_branch_key(pairs.at("tin"), pairs.at("bhfId")));
  // A station has one serial, the one it was initialised with. Any other gets 901, the same as a
  // branch that has no station.
  if (station == state.stations.end() || station->second.serial != pairs.at("dvcSrlNo")) {
    return refusal("901", "It is not a valid device serial number");
  }
  Json version = Json::object();
  version["ver"] = state.software_version;
  Json data = Json::object();
  data["info"] = version;
  KraReply reply;
  reply.data = data.dump();
  return reply;
}

// A whole list when it changed at or after lastReqDt, else "no records".
KraReply changed_list(const std::string& changed_at, const Json& body, const char* member,
                      const std::string& list) {
  if (!body.is_object() || !body.contains("lastReqDt") || !is_kra_datetime(body["lastReqDt"])) {
    return refusal(kKraInvalidRequest, "lastReqDt must be yyyyMMddHHmmss");
  }
  // Only a change strictly before the cursor is left out, so one in the same second is served
  // again rather than missed.
  if (changed_at < body["lastReqDt"].get<std::string>()) return no_records();
  Json data = Json::object();
  // The list is kept as text and parsed here so that it nests as an array; assigned directly, it
  // would be sent as one quoted string.
  data[member] = core::parse_json(list);
  KraReply reply;
  reply.data = data.dump();
  return reply;
}

KraReply select_notices(const KraEtimsFake::State& state, const Json& body) {
  if (!body.is_object() || !body.contains("lastReqDt") || !is_kra_datetime(body["lastReqDt"])) {
    return refusal(kKraInvalidRequest, "lastReqDt must be yyyyMMddHHmmss");
  }
  const std::string since = body["lastReqDt"].get<std::string>();
  Json notices = Json::array();
  for (const std::string& text : state.notices) {
    Json notice = core::parse_json(text);
    const Json at = notice.is_object() && notice.contains("regDt") ? notice["regDt"] : Json();
    // A notice without a text in regDt cannot be compared and is listed for every cursor. One
    // dated in the cursor's own second is listed too.
    if (!at.is_string() || at.get<std::string>() >= since) notices.push_back(std::move(notice));
  }
  if (notices.empty()) return no_records();
  Json data = Json::object();
  data["noticeList"] = std::move(notices);
  KraReply reply;
  reply.data = data.dump();
  return reply;
}

}  // namespace

// Gives P051234567X/01 for that PIN and branch 01. Stations are stored and looked up under this
// key, so all access has to build it here to find the same entry.
std::string kra_branch_key(const std::string& tin, const std::string& bhf_id) {
  return tin + "/" + bhf_id;
}

// The set is built on the first call and lives until the program ends, so the reference may be
// kept. An endpoint added here also needs its answer in answer_kra_call or in
// answer_kra_declaration.
const std::set<std::string>& kra_endpoints() {
  static const std::set<std::string> names = {"selectInitInfo",
                                              "selectServerTime",
                                              "selectSwVersion",
                                              "saveTrnsSales",
                                              "saveTrnsSalesReceipt",
                                              "saveReportZ",
                                              "selectCodeList",
                                              "selectItemClsList",
                                              "selectNoticeList",
                                              "saveItem",
                                              "insertStockIO",
                                              "saveStockMaster",
                                              "selectTrnsPurchaseSalesList",
                                              "insertTrnsPurchase",
                                              "selectImportItemList",
                                              "updateImportItem"};
  return names;
}

// Checks each request in a fixed order: content type, headers, JSON, agreement of body and
// headers, installed station, cmcKey. The first rule broken decides the answer, so moving a check
// changes which code a request with several errors gets.
KraReply answer_kra_call(KraEtimsFake::State& state, const KraCall& call) {
  const bool form = call.endpoint == "selectSwVersion";
  const std::string wanted = form ? "application/x-www-form-urlencoded" : "application/json";
  // Compares only the start, so a parameter after the type, such as a charset, is accepted.
  if (!call.content_type.starts_with(wanted)) {
    KraReply reply;
    reply.status = 415;
    return reply;
  }
  // Tests that both optional headers are present before reading them; the code below dereferences
  // them without asking again.
  if (!call.tin || !call.bhf_id || call.tin->empty() || call.bhf_id->empty()) {
    return refusal(kKraInvalidRequest, "The tin and bhfId headers are required");
  }
  // A form body is not JSON and would be refused as invalid, so an empty object takes its place
  // and select_sw_version reads the raw text.
  const Json body = form ? Json::object() : core::parse_json(call.body);
  if (body.is_discarded()) return refusal(kKraInvalidRequest, "The request is not valid JSON");
  // A JSON body that is no object, such as an array, passes this point and is left to the checks
  // of its endpoint.
  if (!form && body.is_object()) {
    // The body names the same taxpayer branch as the headers, when it names one.
    if ((body.contains("tin") && body["tin"] != *call.tin) ||
        (body.contains("bhfId") && body["bhfId"] != *call.bhf_id)) {
      return refusal(kKraInvalidRequest, "The tin or bhfId of the body differs from the header");
    }
  }
  // Has to come before the station lookup: this call is what creates the station and hands out the
  // cmcKey, so neither can be demanded of it.
  if (call.endpoint == "selectInitInfo") return select_init_info(state, body);

  const auto found = state.stations.find(kra_branch_key(*call.tin, *call.bhf_id));
  // An entry whose serial is empty counts as not installed, just as a missing one does.
  if (found == state.stations.end() || found->second.serial.empty()) {
    return refusal("901", "This device is not installed for the tin and branch");
  }
  KraStation& station = found->second;
  if (!call.cmc_key || *call.cmc_key != station.cmc_key) {
    return refusal("900", "The cmcKey is not valid");
  }
  if (call.endpoint == "selectServerTime") {
    Json data = Json::object();
    data["currentTime"] = call.now;
    KraReply reply;
    reply.data = data.dump();
    return reply;
  }
  if (call.endpoint == "selectSwVersion") return select_sw_version(state, call);
  if (call.endpoint == "selectCodeList") {
    // Both lists share one time of change, so a new time makes the code lists and the item classes
    // count as changed together.
    return changed_list(state.lists_changed_at, body, "clsList", state.cls_list);
  }
  if (call.endpoint == "selectItemClsList") {
    return changed_list(state.lists_changed_at, body, "itemClsList", state.item_cls_list);
  }
  if (call.endpoint == "selectNoticeList") return select_notices(state, body);
  // The endpoints not handled above end here, with a station already found and its key checked.
  // The raw call is passed on, not the parsed body.
  return answer_kra_declaration(state, station, call);
}

// The pieces are joined into one JSON array, so the comma after each object stands inside its
// literal. The order is visible to clients: the tests expect class 04 first.
std::string default_kra_code_lists() {
  // Tax types, payment types, quantity units, packaging units and countries: the
  // classes the agent's documents use, with one code out of use in two of them.
  return R"([)"
         R"({"cdCls":"04","cdClsNm":"Taxation Type","useYn":"Y","dtlList":[)"
         R"({"cd":"A","cdNm":"A-Exempt","srtOrd":1,"useYn":"Y"},)"
         R"({"cd":"B","cdNm":"B-16.00%","srtOrd":2,"useYn":"Y"},)"
         R"({"cd":"C","cdNm":"C-0%","srtOrd":3,"useYn":"Y"},)"
         R"({"cd":"D","cdNm":"D-Non-VAT","srtOrd":4,"useYn":"Y"},)"
         R"({"cd":"E","cdNm":"E-8%","srtOrd":5,"useYn":"Y"}]},)"
         R"({"cdCls":"07","cdClsNm":"Payment Type","useYn":"Y","dtlList":[)"
         R"({"cd":"01","cdNm":"CASH","srtOrd":1,"useYn":"Y"},)"
         R"({"cd":"02","cdNm":"CREDIT","srtOrd":2,"useYn":"Y"},)"
         R"({"cd":"03","cdNm":"CASH/CREDIT","srtOrd":3,"useYn":"N"},)"
         R"({"cd":"04","cdNm":"BANK CHECK","srtOrd":4,"useYn":"Y"},)"
         R"({"cd":"05","cdNm":"DEBIT&CREDIT CARD","srtOrd":5,"useYn":"Y"},)"
         R"({"cd":"06","cdNm":"MOBILE MONEY","srtOrd":6,"useYn":"Y"},)"
         R"({"cd":"07","cdNm":"OTHER","srtOrd":7,"useYn":"Y"}]},)"
         R"({"cdCls":"10","cdClsNm":"Quantity Unit","useYn":"Y","dtlList":[)"
         R"({"cd":"U","cdNm":"Pieces/item [Number]","srtOrd":1,"useYn":"Y"},)"
         R"({"cd":"KG","cdNm":"Kilo-Gramme","srtOrd":2,"useYn":"Y"},)"
         R"({"cd":"L","cdNm":"Litre","srtOrd":3,"useYn":"Y"}]},)"
         R"({"cdCls":"17","cdClsNm":"Packing Unit","useYn":"Y","dtlList":[)"
         R"({"cd":"NT","cdNm":"NET","srtOrd":1,"useYn":"Y"},)"
         R"({"cd":"BX","cdNm":"Box","srtOrd":2,"useYn":"Y"},)"
         R"({"cd":"BG","cdNm":"Bag","srtOrd":3,"useYn":"N"}]},)"
         R"({"cdCls":"05","cdClsNm":"Country","useYn":"Y","dtlList":[)"
         R"({"cd":"KE","cdNm":"Kenya","srtOrd":1,"useYn":"Y"},)"
         R"({"cd":"UG","cdNm":"Uganda","srtOrd":2,"useYn":"Y"},)"
         R"({"cd":"TZ","cdNm":"Tanzania","srtOrd":3,"useYn":"Y"}]})"
         R"(])";
}

// The classes cover three levels, one without a tax type and one no longer in use, so a client
// meets a null taxTyCd and a useYn of N in the default answer. The tests expect 5000000000 as the
// first entry.
std::string default_kra_item_classes() {
  return R"([)"
         R"({"itemClsCd":"5000000000","itemClsNm":"Food, Beverage and Tobacco Products",)"
         R"("itemClsLvl":1,"taxTyCd":null,"mjrTgYn":"Y","useYn":"Y"},)"
         R"({"itemClsCd":"5010000000","itemClsNm":"Fruits and vegetables",)"
         R"("itemClsLvl":2,"taxTyCd":"A","mjrTgYn":"N","useYn":"Y"},)"
         R"({"itemClsCd":"5020230000","itemClsNm":"Soft drinks",)"
         R"("itemClsLvl":3,"taxTyCd":"B","mjrTgYn":"N","useYn":"Y"},)"
         R"({"itemClsCd":"8111150000","itemClsNm":"Software maintenance services",)"
         R"("itemClsLvl":3,"taxTyCd":"B","mjrTgYn":"N","useYn":"Y"},)"
         R"({"itemClsCd":"9999999999","itemClsNm":"Withdrawn class",)"
         R"("itemClsLvl":1,"taxTyCd":"B","mjrTgYn":"N","useYn":"N"})"
         R"(])";
}

}  // namespace tavoro::fakes
