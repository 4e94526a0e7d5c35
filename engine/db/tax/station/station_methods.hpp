// The methods of the cloud book's eTIMS station: the link a member makes and
// tends, and what the station itself does while it signs.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

// etimsStationStatus, etimsStationLink, etimsStationUnlink, etimsStationConfigure.
BindingTable etims_station_link_bindings();

// etimsStationHeartbeat, etimsStationClaim, etimsStationReserve.
BindingTable etims_station_signing_bindings();

}  // namespace tavoro::db
