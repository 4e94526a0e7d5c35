// tavoro-etims-host --data DIR [--peer-ledger URL --peer-kra URL --peer-ca FILE]
// The eTIMS commands of the desktop for browser tests: the same command bodies
// the shell serves, on an agent over DIR, whose KRA and cloud ledger are the
// loopback counterparts started inside this process. The harness drives it as
// the interface drives the shell, one request per line of standard input:
//
//   {"command": NAME, "args": BODY}  a JSON body (no "args": a call without one)
//   {"command": NAME, "raw": TEXT}   a raw body of bytes
//   {"kra": {"addDevice": {"serial", "tin", "bhfId"?}}}  a device serial KRA issued
//   {"kra": {"fail": {"endpoint", "resultCd", "times"}}}  KRA refuses the next requests there
//   {"kra": {"addImport": {"tin", "bhfId", "item"}}}  a customs import item KRA holds for
//       the branch (`item`: one element of selectImportItemList's itemList)
//   {"ledger": {"takeProof": {"proof"}}}  the web service asks whom a station proof
//       names (once): {"bookId", "identity": {installId, deviceId, serial, tin,
//       bhfId, name}}, or FORBIDDEN
//   {"ledger": {"addCloudDocument": {"bookId", "ticket", "doc"}}}  a cloud book's
//       outbox document (doc: its JSON text as the book wrote it) that the ledger
//       reads to a station under that ticket
//   {"ledger": {"booksServer": {"hostName", "port", "ca"}}}  the books server the
//       ledger reserves a cloud document in before numbering it (ca: its PEM)
//
// with one reply line each: {"ok":true,"result":…} or {"ok":false,"code","message"}.
// The first line it writes, once serving, is {"ready":true,"apiBase","kraBase"}:
// the cloud ledger's service address to set up with, and KRA's base address.
// The station keys live in memory for the life of the process. With the peer
// options the agent talks to another host's KRA and cloud ledger instead (a second
// computer of the same business), trusting that host's authority; the greeting
// then names the peer's ledger. Every greeting also gives "caFile", the
// authority a peer must trust.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "desktop/etims/etims_state.hpp"
#include "desktop/etims_station/etims_commands.hpp"
#include "etims-agent/etims.hpp"
#include "fakes/etims-ledger/etims_ledger_fake.hpp"
#include "fakes/kra-etims/kra_etims_fake.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/test_authority.hpp"

namespace {

namespace agent = tavoro::etims;
using tavoro::core::Json;

class ProcessVault final : public agent::Vault {
 public:
  agent::AgentStatus vault_set(std::string_view entry, std::string_view text) override {
    const std::lock_guard<std::mutex> held(lock_);
    entries_[std::string(entry)] = std::string(text);
    return {};
  }
  agent::AgentResult<std::optional<agent::SecretText>> vault_get(std::string_view entry) override {
    const std::lock_guard<std::mutex> held(lock_);
    const auto found = entries_.find(std::string(entry));
    if (found == entries_.end()) return std::optional<agent::SecretText>();
    return std::optional<agent::SecretText>(agent::SecretText(found->second));
  }
  agent::AgentStatus vault_delete(std::string_view entry) override {
    const std::lock_guard<std::mutex> held(lock_);
    entries_.erase(std::string(entry));
    return {};
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::string> entries_;
};

void print_line(const Json& value) {
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

Json failure(std::string_view code, std::string_view message) {
  return Json{{"ok", false}, {"code", code}, {"message", message}};
}

Json add_kra_device(tavoro::fakes::KraEtimsFake& kra, const Json& device) {
  if (!device.is_object() || !device.value("serial", Json()).is_string() ||
      !device.value("tin", Json()).is_string()) {
    return failure("INVALID_INPUT", "addDevice takes a serial and a tin.");
  }
  tavoro::fakes::KraDeviceSetup setup;
  setup.serial = device["serial"].get<std::string>();
  setup.tin = device["tin"].get<std::string>();
  if (device.contains("bhfId") && device["bhfId"].is_string()) {
    setup.bhf_id = device["bhfId"].get<std::string>();
  }
  kra.add_device(setup);
  return Json{{"ok", true}};
}

// KRA refuses the next `times` requests to `endpoint` with `resultCd` (999: its own
// fault), as it does for a while when its service is unwell.
Json fail_kra(tavoro::fakes::KraEtimsFake& kra, const Json& given) {
  if (!given.is_object() || !given.value("endpoint", Json()).is_string() ||
      !given.value("resultCd", Json()).is_string() ||
      !given.value("times", Json()).is_number_integer()) {
    return failure("INVALID_INPUT", "fail takes an endpoint, a resultCd and times.");
  }
  kra.script(given["endpoint"].get<std::string>(),
             tavoro::fakes::ScriptedFailure::kra_result(given["resultCd"].get<std::string>(),
                                                        "System error"),
             given["times"].get<int>());
  return Json{{"ok", true}};
}

// What the maker's web service asks of its own ledger: whom a station proof
// names, and the documents of a cloud book a station may read.
Json take_proof(tavoro::fakes::EtimsLedgerFake& ledger, const Json& given) {
  if (!given.is_object() || !given.value("proof", Json()).is_string()) {
    return failure("INVALID_INPUT", "takeProof takes a proof.");
  }
  const auto named = ledger.take_station_proof(given["proof"].get<std::string>());
  if (!named) return failure("FORBIDDEN", "This station proof is not valid.");
  const Json identity{{"installId", named->install_id}, {"deviceId", named->device_id},
                      {"serial", named->serial},        {"tin", named->tin},
                      {"bhfId", named->bhf_id},         {"name", named->name}};
  return Json{{"ok", true}, {"result", {{"bookId", named->book_id}, {"identity", identity}}}};
}

// The document is read from the book's own text: its numbers keep the form the
// book wrote them in, so the book's fingerprint of it comes out the same.
Json add_cloud_document(tavoro::fakes::EtimsLedgerFake& ledger, const Json& given) {
  const auto text = [&](const char* name) { return given.value(name, Json()).is_string(); };
  if (!given.is_object() || !text("bookId") || !text("ticket") || !text("doc")) {
    return failure("INVALID_INPUT", "addCloudDocument takes a bookId, a ticket and a doc.");
  }
  const Json doc = Json::parse(given["doc"].get<std::string>(), nullptr, false);
  if (!doc.is_object() || !doc.value("id", Json()).is_string()) {
    return failure("INVALID_INPUT", "addCloudDocument takes an outbox document.");
  }
  const Json document{{"ref", doc.value("ref", Json())},
                      {"kind", doc.value("kind", Json())},
                      {"originalRef", doc.value("originalRef", Json())},
                      {"payload", doc.value("payload", Json())}};
  ledger.add_cloud_document(given["bookId"].get<std::string>(), doc["id"].get<std::string>(),
                            given["ticket"].get<std::string>(), document.dump());
  return Json{{"ok", true}};
}

Json use_books_server(tavoro::fakes::EtimsLedgerFake& ledger, const std::filesystem::path& folder,
                      const Json& given) {
  if (!given.is_object() || !given.value("hostName", Json()).is_string() ||
      !given.value("port", Json()).is_number_unsigned() || !given.value("ca", Json()).is_string()) {
    return failure("INVALID_INPUT", "booksServer takes a hostName, a port and a ca.");
  }
  const std::filesystem::path ca_file = folder / "books-server-ca.pem";
  std::ofstream(ca_file) << given["ca"].get<std::string>();
  ledger.set_books_server({.host_name = given["hostName"].get<std::string>(),
                           .port = given["port"].get<std::uint16_t>(),
                           .ca_file = ca_file.string()});
  return Json{{"ok", true}};
}

// Goods declared at customs under the taxpayer's PIN, which KRA then offers the
// branch to accept into stock or to refuse.
Json add_kra_import(tavoro::fakes::KraEtimsFake& kra, const Json& given) {
  if (!given.is_object() || !given.value("tin", Json()).is_string() ||
      !given.value("bhfId", Json()).is_string() || !given.value("item", Json()).is_object()) {
    return failure("INVALID_INPUT", "addImport takes a tin, a bhfId and an item.");
  }
  kra.add_import_item(given["tin"].get<std::string>(), given["bhfId"].get<std::string>(),
                      given["item"].dump());
  return Json{{"ok", true}};
}

Json serve(tavoro::desktop::etims::EtimsState& state, tavoro::fakes::KraEtimsFake& kra,
           tavoro::fakes::EtimsLedgerFake& ledger, const std::filesystem::path& folder,
           const Json& request) {
  if (!request.is_object()) return failure("INVALID_INPUT", "A request is a JSON object.");
  if (request.contains("ledger")) {
    const Json& control = request["ledger"];
    if (control.is_object() && control.contains("takeProof")) {
      return take_proof(ledger, control["takeProof"]);
    }
    if (control.is_object() && control.contains("addCloudDocument")) {
      return add_cloud_document(ledger, control["addCloudDocument"]);
    }
    if (control.is_object() && control.contains("booksServer")) {
      return use_books_server(ledger, folder, control["booksServer"]);
    }
    return failure("INVALID_INPUT", "Unknown ledger control.");
  }
  if (request.contains("kra")) {
    const Json& control = request["kra"];
    if (control.is_object() && control.contains("addDevice")) {
      return add_kra_device(kra, control["addDevice"]);
    }
    if (control.is_object() && control.contains("fail")) return fail_kra(kra, control["fail"]);
    if (control.is_object() && control.contains("addImport")) {
      return add_kra_import(kra, control["addImport"]);
    }
    return failure("INVALID_INPUT", "Unknown KRA control.");
  }
  if (!request.value("command", Json()).is_string()) {
    return failure("INVALID_INPUT", "A request names its command.");
  }
  const std::string name = request["command"].get<std::string>();
  tavoro::desktop::etims::EtimsCommandBody body;
  if (request.contains("raw")) {
    body.raw = true;
  } else if (request.contains("args")) {
    body.arguments = &request["args"];
  }
  const auto names = tavoro::desktop::etims::etims_command_names();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    return failure("INVALID_INPUT", "Unknown command " + name + ".");
  }
  const auto reply = tavoro::desktop::etims::run_etims_command(state, name, body);
  if (!reply) {
    const agent::ErrorPayload payload = agent::agent_error_payload(reply.error());
    return failure(payload.code, payload.message);
  }
  return Json{{"ok", true}, {"result", Json::parse(*reply, nullptr, false)}};
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  const std::string data = options["--data"];
  if (data.empty()) {
    std::fputs(
        "usage: tavoro-etims-host --data DIR [--peer-ledger URL --peer-kra URL --peer-ca FILE]\n",
        stderr);
    return 2;
  }
  tavoro::fakes::TempDir authority_folder;
  const auto authority = tavoro::fakes::TestAuthority::create(authority_folder.path());
  tavoro::fakes::KraEtimsFake kra(authority);
  tavoro::fakes::EtimsLedgerFake ledger(authority);

  tavoro::desktop::etims::EtimsHostSettings settings;
  settings.app_data_folder = data;
  settings.vault = std::make_shared<ProcessVault>();
  const bool peer = options.contains("--peer-ledger");
  const std::string kra_base = peer ? options["--peer-kra"] : kra.base_url();
  settings.kra.production = kra_base;
  settings.kra.sandbox = kra_base;
  settings.test_ca_file = peer ? options["--peer-ca"] : authority.ca_cert.string();
  auto state = std::make_unique<tavoro::desktop::etims::EtimsState>(std::move(settings));

  print_line(Json{{"ready", true},
                  {"apiBase", peer ? options["--peer-ledger"] : ledger.api_base()},
                  {"kraBase", kra_base},
                  {"caFile", authority.ca_cert.string()}});
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const Json request = Json::parse(line, nullptr, false);
    if (request.is_discarded()) {
      print_line(failure("INVALID_INPUT", "A request is one line of JSON."));
      continue;
    }
    print_line(serve(*state, kra, ledger, authority_folder.path(), request));
  }
  state.reset();  // the worker ends before the counterparts do
  return 0;
}
