// KRA's notices to taxpayers, fetched for display each time they are asked
// for and kept nowhere.
#pragma once

#include <string>
#include <vector>

#include "etims-agent/agent_error.hpp"
#include "etims-agent/masterdata/code_lists.hpp"

namespace tavoro::etims {

struct KraNotice {
  std::string title;
  std::string body;
  std::string date;  // yyyy-MM-dd, or "" when KRA's date does not read
  bool operator==(const KraNotice&) const = default;
};

struct KraNotices {
  std::vector<KraNotice> items;
  bool operator==(const KraNotices&) const = default;
};

// Every notice KRA lists, in its order; a list that is not one gives no items.
AgentResult<KraNotices> fetch_kra_notices(const KraDeviceRequest& request);

// {"items":[{"title":…,"body":…,"date":…},…]}
std::string write_kra_notices(const KraNotices& notices);

}  // namespace tavoro::etims
