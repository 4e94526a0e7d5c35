// KRA's code lists (tax types, units, countries, payment types, ... each list
// named by its class code) and the item classification tree, as one
// `EtimsCodes` for the interface to map items with. A copy is kept in kv
// `codes` and KRA is asked again only once it is a day old, so opening the
// item screen never waits on KRA.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/raw_json.hpp"
#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/item_records.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {

inline constexpr std::string_view kCodesKey = "codes";
inline constexpr std::int64_t kCodesFreshMs = 86'400'000;
// KRA sends its whole lists to a request dated before eTIMS began.
inline constexpr std::string_view kKraWholeListsBody = R"({"lastReqDt":"20180101000000"})";

// One request of the device to an endpoint of KRA's device API: the `data` of
// KRA's answer (null when it has none), or the agent error of the refused or
// failed request.
using KraDeviceRequest =
    std::function<AgentResult<core::RawJson>(std::string_view endpoint, std::string_view body)>;

// The device's requests through the agent, with its identity, keys and log.
// Both must outlive the request.
KraDeviceRequest kra_device_request(EtimsAgent& agent, const DeviceRow& device);

// The cached set while it is younger than a day (a cache dated in the future
// counts as fresh), else KRA's lists fetched anew and cached. A failed request
// leaves the old cache as it was.
AgentResult<EtimsCodes> refresh_kra_codes(AgentStore& store, const KraDeviceRequest& request,
                                          std::int64_t now);

// RFC 3339 at +03:00, the fraction of a second only when it is not zero:
// "2025-03-01T03:00:00+03:00", "2025-03-01T03:00:00.250+03:00".
std::string kra_fetched_at(std::int64_t ms);

// The code set of KRA's two answers (the `data` of selectCodeList and of
// selectItemClsList): classes and details out of use left out, details in
// numeric sort order, item classes in KRA's order.
EtimsCodes build_kra_codes(const core::Json& code_lists, const core::Json& item_classes,
                           std::int64_t now);

}  // namespace tavoro::etims
