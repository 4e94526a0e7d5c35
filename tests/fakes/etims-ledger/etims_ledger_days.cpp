// The cloud ledger fake's days of a device: the KRA days before a given day on
// which it numbered or took back documents of the device, from any install.
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "core/json.hpp"
#include "fakes/etims-ledger/etims_ledger_state.hpp"
#include "fakes/kenya_time.hpp"

namespace tavoro::fakes {

LedgerReply ledger_days_with_documents(const LedgerDevice& device, const core::Json& body) {
  const bool day =
      body.contains("before") && body["before"].is_string() &&
      body["before"].get<std::string>().size() == 8 &&
      body["before"].get<std::string>().find_first_not_of("0123456789") == std::string::npos;
  if (!day) return ledger_refusal(400, "invalid", "The request needs a valid before.");
  const std::string before = body["before"].get<std::string>();
  std::set<std::string> days;
  for (const auto& [ref, doc] : device.docs) {
    std::string issued_on = kenya_day(doc.issued_at);
    if (issued_on < before) days.insert(std::move(issued_on));
  }
  core::Json reply = core::Json::object();
  reply["days"] = core::Json::array();
  for (const std::string& issued_on : days) reply["days"].push_back(issued_on);
  return {200, reply.dump()};
}

}  // namespace tavoro::fakes
