// KRA item codes: every item the agent meets gets one stable code, made once
// from the item's identity (name, class, tax type and units) and a number of
// the cloud ledger's shared "item" series, kept in the store's item_codes and
// registered with KRA (saveItem) the first time it is needed. Sales, stock
// movements and customs imports all take their codes here, so one item has one
// code wherever it was first met.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "etims-agent/agent/etims_agent.hpp"
#include "etims-agent/agent_error.hpp"
#include "etims-agent/records/issue_records.hpp"
#include "etims-agent/records/item_records.hpp"
#include "etims-agent/records/local_records.hpp"
#include "etims-agent/store/agent_store.hpp"

namespace tavoro::etims {

class CloudLedger;
class JsonWriter;

// What item registration, stock movements, purchases and imports work with:
// the agent (store, clock, KRA client), the device they speak for, and the
// cloud ledger's series counter of that device.
struct MasterDataContext {
  EtimsAgent& agent;
  const DeviceRow& device;
  NextSeriesNumber next_series;
};

// The series counter of a device's cloud ledger client (`ledger_next_series`).
NextSeriesNumber ledger_series_counter(std::shared_ptr<CloudLedger> ledger);

// Online: a missing code is made and KRA is asked to register it. Offline: the
// store is only read.
enum class RegisterWithKra : bool { No, Yes };

inline constexpr std::string_view kItemSeries = "item";

// 32 lower-case hex characters: the first half of the SHA-256 of name (its
// words joined by one space), class, tax type, packaging and quantity unit,
// joined by "|" and upper-cased. Price, kind, origin and a given code are not
// part of what an item is.
std::string item_key(const core::Json& description);

// Country (2), item type (1), packaging and quantity units, and the series
// number with 7 digits at least; the whole cut to 20 characters.
std::string make_item_code(const core::Json& description, std::int64_t number);

// A document line of an item description: units and tax type as given when
// they are text (else "NT", "U", "B"), quantity 1 and price 0 unless given.
Line item_input_to_line(const core::Json& description);

// The item description of a registration input, members in its order.
core::Json item_description(const EtimsItemInput& input);

// The item's KRA code: the description's own `itemCode` when it has one, else
// the stored code, registering it with KRA first when asked to. A code once
// written never changes; a failed registration keeps it for the next attempt.
AgentResult<std::string> register_item_code(MasterDataContext& context,
                                            const core::Json& description,
                                            RegisterWithKra registration);
AgentResult<std::string> item_code_for_line(MasterDataContext& context, const Line& line,
                                            RegisterWithKra registration);
// The codes of the lines in order; the first failure ends the list.
AgentResult<std::vector<std::string>> item_codes_for_lines(MasterDataContext& context,
                                                           std::span<const Line> lines,
                                                           RegisterWithKra registration);

// The line checks of a one-line sale over the item, as registering one needs.
AgentStatus check_etims_item(const EtimsItemInput& input, std::int64_t now_ms);
// The body of `etims_register_item`: the checks, then the code, registered.
AgentResult<EtimsItemResult> register_etims_item(MasterDataContext& context,
                                                 const EtimsItemInput& input);

// "regrId", "regrNm", "modrId", "modrNm": who registered and last changed a
// record the agent sends KRA.
void write_registrant_fields(JsonWriter& out);
// An amount under `key` as KRA takes it: shillings, the cents ÷ 100.
void write_kra_amount(JsonWriter& out, std::string_view key, std::int64_t cents);

}  // namespace tavoro::etims
