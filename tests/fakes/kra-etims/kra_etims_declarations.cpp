// What a station declares to the KRA fake and what it fetches back: sales and
// their receipts, Z reports, items, stock, supplier purchases and customs
// imports, each kept per taxpayer branch.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/json.hpp"
#include "fakes/kra-etims/kra_etims_state.hpp"

namespace tavoro::fakes {
namespace {

using core::Json;

// Takes a station's calls by endpoint name, checks the body and keeps what it accepts in that
// station's records. Checks return either a refusal or nothing, and the first refusal ends the
// call before a record is written. Most numbered declarations end in one shared step that tells a
// repeat from a conflict and stores the body's text as it came. Later calls lean on those records:
// items must be saved before sales and stock name them while the item checks are on, a sale must
// precede its receipt and its credit notes, and import decisions show up in the next import list.
KraReply refuse_declaration(std::string code, std::string message) {
  KraReply reply;
  reply.result_cd = std::move(code);
  reply.result_msg = std::move(message);
  return reply;
}

KraReply bad_member(const std::string& message) {
  return refuse_declaration(kKraInvalidRequest, message);
}

// The JSON type must be an integer: 5 passes, while 5.0, "5" and 0 do not. Callers rely on this
// before they read the number and use it as a key.
bool positive_integer(const Json& body, const char* name) {
  return body.contains(name) && body[name].is_number_integer() &&
         body[name].get<std::int64_t>() > 0;
}

bool filled_text(const Json& body, const char* name) {
  return body.contains(name) && body[name].is_string() && !body[name].get<std::string>().empty();
}

// A numbered declaration is taken once: the same body again is "already at
// KRA" (994), another body under the same number was "already declared" (921).
template <class Key>
KraReply keep_once(std::map<Key, std::string>& held, const Key& key, const Json& body,
                   const std::string& text) {
  if (const auto found = held.find(key); found != held.end()) {
    // Bodies are compared as parsed JSON, so a repeat that differs only in white space is still
    // the same declaration. The text held first is never replaced.
    if (core::parse_json(found->second) == body) {
      return refuse_declaration("994", "The data is already registered");
    }
    return refuse_declaration("921", "This number was already declared with other data");
  }
  held.emplace(key, text);
  return {};
}

// Unless the checks are off, an item code saveItem never registered.
std::optional<KraReply> unknown_item(const KraEtimsFake::State& state, const KraStation& station,
                                     const Json& code) {
  // With the checks off even a missing code passes, so callers cannot take a code for granted
  // after this.
  if (!state.check_item_codes) return std::nullopt;
  const std::string text = code.is_string() ? code.get<std::string>() : std::string();
  if (text.empty()) return bad_member("itemCd is required");
  if (!station.records.items.contains(text)) {
    return bad_member("itemCd " + text + " is not registered");
  }
  return std::nullopt;
}

std::optional<KraReply> unknown_items_of(const KraEtimsFake::State& state,
                                         const KraStation& station, const Json& body) {
  // This shape check runs even when item codes are not checked, and the sale checks that follow
  // depend on it.
  if (!body.contains("itemList") || !body["itemList"].is_array()) {
    return bad_member("itemList is required");
  }
  for (const Json& item : body["itemList"]) {
    if (!item.is_object()) return bad_member("itemList holds an item that is not an object");
    // An item without the member is passed on as null, which reads as an empty code and gives the
    // "required" message.
    if (auto refused =
            unknown_item(state, station, item.contains("itemCd") ? item["itemCd"] : Json())) {
      return refused;
    }
  }
  return std::nullopt;
}

// The form is P or A, nine digits and a capital letter, 11 characters in all, such as P000000000A.
// The length is tested first, so the fixed positions below exist.
bool is_kra_pin(const std::string& pin) {
  if (pin.size() != 11 || (pin[0] != 'P' && pin[0] != 'A')) return false;
  for (std::size_t i = 1; i < 10; ++i) {
    if (pin[i] < '0' || pin[i] > '9') return false;
  }
  return pin[10] >= 'A' && pin[10] <= 'Z';
}

// What KRA checks of a sale's own figures, each only when the members are there:
// the customer's PIN, the items' tax types, and totals that add up.
std::optional<KraReply> sale_fault(const Json& body) {
  if (body.contains("custTin") && body["custTin"].is_string()) {
    const std::string pin = body["custTin"].get<std::string>();
    // An empty PIN counts as none given, so a sale without a named customer passes.
    if (!pin.empty() && !is_kra_pin(pin)) return bad_member("custTin is not a valid KRA PIN");
  }
  // Reading a missing member of a const JSON object is undefined, so unknown_items_of must have
  // accepted the body before this runs.
  const Json& items = body["itemList"];
  if (body.contains("totItemCnt") && body["totItemCnt"].is_number() &&
      body["totItemCnt"].get<double>() != static_cast<double>(items.size())) {
    return bad_member("totItemCnt does not match the items");
  }
  static const std::set<std::string> tax_types = {"A", "B", "C", "D", "E"};
  for (const Json& item : items) {
    if (item.contains("taxTyCd") &&
        (!item["taxTyCd"].is_string() || !tax_types.contains(item["taxTyCd"].get<std::string>()))) {
      return bad_member("taxTyCd is not a valid tax type");
    }
  }
  // True also means "cannot be compared": a total that is absent, or one item without the figure,
  // skips the check.
  const auto adds_up = [&](const char* total, const char* member) {
    if (!body.contains(total) || !body[total].is_number()) return true;
    double sum = 0;
    for (const Json& item : items) {
      if (!item.contains(member) || !item[member].is_number()) return true;
      sum += item[member].get<double>();
    }
    // The margin absorbs binary rounding but not a cent: 0.1 + 0.2 against 0.3 passes, 100.01
    // against 100.00 does not.
    return std::fabs(sum - body[total].get<double>()) < 0.005;
  };
  // Each pair is the body's total and the item member it sums; the names differ for tax and
  // taxable amounts.
  for (const auto& [total, member] :
       {std::pair{"totAmt", "totAmt"}, std::pair{"totTaxAmt", "taxAmt"},
        std::pair{"totTaxblAmt", "taxblAmt"}}) {
    if (!adds_up(total, member)) {
      return bad_member(std::string(total) + " does not add up to the items' " + member);
    }
  }
  return std::nullopt;
}

// A credit note gives back part of its invoice, never more: each item must be
// one the invoice sold, its quantity and amount (summed over the credit note's
// lines) within the invoice's and its price within the invoice's highest for
// the item. Each figure is compared only when both sides carry it.
std::optional<KraReply> credit_beyond_invoice(const Json& credit, const Json& invoice) {
  // An unset figure means no line carried it, which differs from a sum of zero and keeps it out of
  // the comparison.
  struct Figures {
    std::optional<double> qty, prc, tot_amt;
  };
  const auto add = [](std::optional<double>& sum, const Json& item, const char* member) {
    if (item.contains(member) && item[member].is_number()) {
      sum = sum.value_or(0) + item[member].get<double>();
    }
  };
  // Lines with the same code are merged: quantities and amounts add up, while the price keeps the
  // highest. Lines without a text code share the empty key, so they are compared with the
  // invoice's uncoded lines.
  const auto figures_of = [&](const Json& body) {
    std::map<std::string, Figures> figures;
    if (!body.contains("itemList") || !body["itemList"].is_array()) return figures;
    for (const Json& item : body["itemList"]) {
      if (!item.is_object()) continue;
      const bool coded = item.contains("itemCd") && item["itemCd"].is_string();
      Figures& held = figures[coded ? item["itemCd"].get<std::string>() : std::string()];
      add(held.qty, item, "qty");
      add(held.tot_amt, item, "totAmt");
      if (item.contains("prc") && item["prc"].is_number()) {
        const double price = item["prc"].get<double>();
        held.prc = std::max(held.prc.value_or(price), price);
      }
    }
    return figures;
  };
  // Either side unset means nothing to compare. For example, an invoice with lines of 1 and 2 sold
  // 3 of the item; credit lines of 2 and 1.5 make 3.5 and are refused, while exactly 3 passes.
  const auto above = [](const std::optional<double>& credited, const std::optional<double>& sold) {
    return credited && sold && *credited > *sold + 0.0005;
  };
  const std::map<std::string, Figures> sold = figures_of(invoice);
  for (const auto& [code, credited] : figures_of(credit)) {
    const auto found = sold.find(code);
    if (found == sold.end())
      return bad_member("itemCd " + code + " is not on the original invoice");
    if (above(credited.qty, found->second.qty)) {
      return bad_member("qty of itemCd " + code + " is more than the original invoice sold");
    }
    if (above(credited.prc, found->second.prc)) {
      return bad_member("prc of itemCd " + code + " is above the original invoice's");
    }
    if (above(credited.tot_amt, found->second.tot_amt)) {
      return bad_member("totAmt of itemCd " + code + " is more than the original invoice's");
    }
  }
  return std::nullopt;
}

KraReply save_sale(const KraEtimsFake::State& state, KraStation& station, const Json& body,
                   const std::string& text) {
  if (!positive_integer(body, "invcNo")) return bad_member("invcNo must be a whole number above 0");
  const std::int64_t number = body["invcNo"].get<std::int64_t>();
  auto& sales = station.records.sales;
  // A number already held skips all the checks and goes straight to keep_once. Otherwise a plain
  // repeat would be refused as out of sequence instead of getting 994.
  if (!sales.contains(number)) {
    if (number <= station.last_sale_invc_no) {
      return refuse_declaration("921", "This invoice number was declared before this device");
    }
    // The map is ordered by number, so its last key is the highest sale held. With
    // last_sale_invc_no 10 and sales 11 and 12 held, the next expected number is 13; with none
    // held it is 11.
    const std::int64_t highest = sales.empty()
                                     ? station.last_sale_invc_no
                                     : std::max(station.last_sale_invc_no, sales.rbegin()->first);
    // With the sequence check off, gaps are allowed, but numbers up to last_sale_invc_no stay
    // refused.
    if (state.consecutive_invoices && number != highest + 1) {
      return bad_member("invcNo " + std::to_string(number) + " is out of sequence: KRA expects " +
                        std::to_string(highest + 1));
    }
    // The order matters: this proves itemList is an array of objects, which sale_fault and the
    // credit comparison then use.
    if (auto refused = unknown_items_of(state, station, body)) return *refused;
    if (auto refused = sale_fault(body)) return *refused;
    const bool credit_note = body.contains("rcptTyCd") && body["rcptTyCd"] == "R";
    // The integer test comes first so that the lookup reads a proper number. The invoice must be
    // held here, because its items are needed for the comparison below.
    if (credit_note && (!positive_integer(body, "orgInvcNo") ||
                        !sales.contains(body["orgInvcNo"].get<std::int64_t>()))) {
      return bad_member("orgInvcNo does not name a declared invoice");
    }
    if (credit_note) {
      const Json invoice = core::parse_json(sales.at(body["orgInvcNo"].get<std::int64_t>()));
      if (auto refused = credit_beyond_invoice(body, invoice)) return *refused;
    }
  }
  return keep_once(sales, number, body, text);
}

KraReply save_receipt(KraStation& station, const Json& body, const std::string& text) {
  if (!positive_integer(body, "invcNo")) return bad_member("invcNo must be a whole number above 0");
  const std::int64_t number = body["invcNo"].get<std::int64_t>();
  // The receipt shares its sale's number, so the sale has to be declared first; a station that
  // gets 922 can send the sale and then the receipt again.
  if (!station.records.sales.contains(number)) {
    return refuse_declaration("922", "The invoice of this receipt is not declared yet");
  }
  return keep_once(station.records.receipts, number, body, text);
}

// A member, when there, that is a KRA day yyyyMMdd.
bool day_or_absent(const Json& body, const char* name) {
  if (!body.contains(name) || body[name].is_null()) return true;
  if (!body[name].is_string()) return false;
  const std::string& day = body[name].get_ref<const std::string&>();
  // Only the length and the digits are tested, which is enough for days to be compared as text.
  return day.size() == 8 && day.find_first_not_of("0123456789") == std::string::npos;
}

KraReply save_z_report(KraStation& station, const Json& body, const std::string& text,
                       const std::string& now) {
  if (!body.contains("rptDe") || !day_or_absent(body, "rptDe")) {
    return bad_member("rptDe must be yyyyMMdd");
  }
  const std::string day = body["rptDe"].get<std::string>();
  // Days of equal width sort as text in calendar order, so "20250102" > "20250101" holds. Today's
  // own report is accepted.
  if (day > now.substr(0, 8)) return bad_member("rptDe is later than today");
  return keep_once(station.records.z_reports, day, body, text);
}

// Unlike the numbered declarations this does not go through keep_once, so sending a code again is
// no conflict.
KraReply save_item(KraStation& station, const Json& body, const std::string& text) {
  if (!filled_text(body, "itemCd")) return bad_member("itemCd is required");
  if (!filled_text(body, "itemClsCd")) return bad_member("itemClsCd is required");
  static const std::set<std::string> tax_types = {"A", "B", "C", "D", "E"};
  if (!body.contains("taxTyCd") || !body["taxTyCd"].is_string() ||
      !tax_types.contains(body["taxTyCd"].get<std::string>())) {
    return bad_member("taxTyCd is not a valid tax type");
  }
  if (!filled_text(body, "pkgUnitCd")) return bad_member("pkgUnitCd is required");
  if (!filled_text(body, "qtyUnitCd")) return bad_member("qtyUnitCd is required");
  // KRA takes an item again as an update of the same code.
  station.records.items[body["itemCd"].get<std::string>()] = text;
  return {};
}

KraReply insert_stock_io(const KraEtimsFake::State& state, KraStation& station, const Json& body,
                         const std::string& text) {
  if (!positive_integer(body, "sarNo")) return bad_member("sarNo must be a whole number above 0");
  const std::int64_t number = body["sarNo"].get<std::int64_t>();
  // As with sales, the checks are for new numbers only; a held number is answered by keep_once as
  // a repeat or a conflict.
  if (!station.records.stock_moves.contains(number)) {
    if (auto refused = unknown_items_of(state, station, body)) return *refused;
    static const std::set<std::string> kinds = {"01", "02", "03", "06", "11", "12", "15", "16"};
    if (!body.contains("sarTyCd") || !body["sarTyCd"].is_string() ||
        !kinds.contains(body["sarTyCd"].get<std::string>())) {
      return bad_member("sarTyCd is not a stock in or out type");
    }
    if (!day_or_absent(body, "ocrnDt")) return bad_member("ocrnDt must be yyyyMMdd");
  }
  return keep_once(station.records.stock_moves, number, body, text);
}

KraReply save_stock_master(const KraEtimsFake::State& state, KraStation& station,
                           const Json& body) {
  if (!filled_text(body, "itemCd")) return bad_member("itemCd is required");
  if (auto refused = unknown_item(state, station, body["itemCd"])) return *refused;
  if (!body.contains("rsdQty") || !body["rsdQty"].is_number()) {
    return bad_member("rsdQty must be a number");
  }
  // The quantity replaces the one held before and is not added to it. Zero and negative numbers
  // are accepted too.
  station.records.stock[body["itemCd"].get<std::string>()] = body["rsdQty"].get<double>();
  return {};
}

KraReply insert_purchase(KraStation& station, const Json& body, const std::string& text) {
  if (!positive_integer(body, "invcNo")) return bad_member("invcNo must be a whole number above 0");
  // A status sent as the number 2 is refused as well, since it never equals the text "02".
  if (!body.contains("pchsSttsCd") || (body["pchsSttsCd"] != "02" && body["pchsSttsCd"] != "04")) {
    return bad_member("pchsSttsCd must be 02 or 04");
  }
  if (!day_or_absent(body, "pchsDt")) return bad_member("pchsDt must be yyyyMMdd");
  // Here the checks above run on repeats too, so a repeat reaches keep_once only if its body still
  // passes them.
  return keep_once(station.records.purchases, body["invcNo"].get<std::int64_t>(), body, text);
}

// Lets a member be sent as text or as a number and still give the same key part: "7" and 7 both
// become 7. Other types give an empty part.
std::string text_of(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  return {};
}

// "taskCd:dclDe:itemSeq", the sequence written without a needless fraction.
std::string import_key(const Json& item) {
  const auto member = [&](const char* name) { return item.contains(name) ? item[name] : Json(); };
  const Json seq = member("itemSeq");
  // The sequence goes through a double so that 1, 1.0 and "1" all end as "1". A missing member, or
  // text that does not start with a number, counts as 0.
  double number = 0;
  if (seq.is_number()) number = seq.get<double>();
  if (seq.is_string()) number = std::atof(seq.get<std::string>().c_str());
  char written[64];
  // Whole numbers below 1e15 are exact in a double and are printed without a fraction, so 3.0
  // gives "3". Others get 17 significant digits, enough to tell two different doubles apart: 2.5
  // gives "2.5".
  if (std::floor(number) == number && std::fabs(number) < 1e15) {
    std::snprintf(written, sizeof written, "%.0f", number);
  } else {
    std::snprintf(written, sizeof written, "%.17g", number);
  }
  return text_of(member("taskCd")) + ":" + text_of(member("dclDe")) + ":" + written;
}

KraReply update_import_item(const KraEtimsFake::State& state, KraStation& station,
                            const Json& body) {
  if (!filled_text(body, "taskCd") || !filled_text(body, "dclDe") || !body.contains("itemSeq") ||
      !body["itemSeq"].is_number()) {
    return bad_member("taskCd, dclDe and itemSeq name the import item");
  }
  // The same function builds the key for the call, the listed items and the stored decisions; a
  // change to its form has to reach them all alike.
  const std::string key = import_key(body);
  bool known = false;
  for (const KraListed& listed : station.import_items) {
    if (import_key(core::parse_json(listed.json)) == key) known = true;
  }
  if (!known) return bad_member("taskCd " + key + " is not an import item of this branch");
  const Json status = body.contains("imptItemSttsCd") ? body["imptItemSttsCd"] : Json();
  if (status != "3" && status != "4") return bad_member("imptItemSttsCd must be 3 or 4");
  // Status 3 must name a registered item and its class, while status 4 needs neither.
  if (status == "3") {
    if (auto refused =
            unknown_item(state, station, body.contains("itemCd") ? body["itemCd"] : Json())) {
      return *refused;
    }
    if (!filled_text(body, "itemClsCd")) return bad_member("itemClsCd is required");
  }
  auto& decisions = station.records.import_decisions;
  // A decision is final: the same status again is answered 994 and the other one 921. The other
  // members of a repeat are not compared, although they have already passed the checks above.
  if (const auto found = decisions.find(key); found != decisions.end()) {
    if (found->second == status.get<std::string>()) {
      return refuse_declaration("994", "The data is already registered");
    }
    return refuse_declaration("921", "This import item was already decided");
  }
  // listed_since reads this map, so the new status appears the next time the import list is
  // fetched.
  decisions.emplace(key, status.get<std::string>());
  return {};
}

// The records listed at or after lastReqDt (a repeat is safer than a miss when
// two records share a second), or "no records".
KraReply listed_since(const std::vector<KraListed>& listed, const Json& body, const char* member,
                      const std::map<std::string, std::string>* statuses) {
  // The type is tested before the string is read, so the order of these conditions has to stay.
  // Fourteen digits also give the width that the text comparison below needs.
  const bool valid =
      filled_text(body, "lastReqDt") && body["lastReqDt"].get<std::string>().size() == 14 &&
      body["lastReqDt"].get<std::string>().find_first_not_of("0123456789") == std::string::npos;
  if (!valid) return bad_member("lastReqDt must be yyyyMMddHHmmss");
  const std::string since = body["lastReqDt"].get<std::string>();
  Json list = Json::array();
  for (const KraListed& record : listed) {
    // Stamps of equal width compare as text in time order. A record at exactly lastReqDt is kept,
    // so a station asking from its last stamp sees that record again.
    if (record.at < since) continue;
    // The element is a parsed copy, so showing a decision in it leaves the listed record as it
    // was.
    Json element = core::parse_json(record.json);
    if (statuses != nullptr && element.is_object()) {
      if (const auto status = statuses->find(import_key(element)); status != statuses->end()) {
        // KRA's lists spell the member both ways; each spelling present shows it.
        bool shown = false;
        for (const char* name : {"imptItemsttsCd", "imptItemSttsCd"}) {
          if (element.contains(name)) {
            element[name] = status->second;
            shown = true;
          }
        }
        // An item that carried neither spelling still gets its decided status, under this one.
        if (!shown) element["imptItemSttsCd"] = status->second;
      }
    }
    list.push_back(std::move(element));
  }
  // An empty result is a refusal with its own code, not an empty array, whether nothing is listed
  // or everything is older.
  if (list.empty()) return refuse_declaration("001", "There is no search result");
  Json data = Json::object();
  data[member] = std::move(list);
  KraReply reply;
  reply.data = data.dump();
  return reply;
}

}  // namespace

// The body is parsed once for the checks, and its raw text goes along to the operations that store
// it, so records hold exactly what the station sent. Non-object bodies are refused here, which
// lets the operations look up members directly.
KraReply answer_kra_declaration(KraEtimsFake::State& state, KraStation& station,
                                const KraCall& call) {
  const Json body = core::parse_json(call.body);
  if (!body.is_object()) return bad_member("The request body must be a JSON object");
  const std::string& name = call.endpoint;
  if (name == "saveTrnsSales") return save_sale(state, station, body, call.body);
  if (name == "saveTrnsSalesReceipt") return save_receipt(station, body, call.body);
  if (name == "saveReportZ") return save_z_report(station, body, call.body, call.now);
  if (name == "saveItem") return save_item(station, body, call.body);
  if (name == "insertStockIO") return insert_stock_io(state, station, body, call.body);
  if (name == "saveStockMaster") return save_stock_master(state, station, body);
  if (name == "selectTrnsPurchaseSalesList") {
    return listed_since(station.supplier_sales, body, "saleList", nullptr);
  }
  if (name == "insertTrnsPurchase") return insert_purchase(station, body, call.body);
  // Only this list is given the decisions; supplier sales pass null and are returned as they were
  // listed.
  if (name == "selectImportItemList") {
    return listed_since(station.import_items, body, "itemList", &station.records.import_decisions);
  }
  if (name == "updateImportItem") return update_import_item(state, station, body);
  return bad_member("Unknown endpoint");
}

}  // namespace tavoro::fakes
