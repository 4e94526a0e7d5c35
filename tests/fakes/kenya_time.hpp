// KRA's forms of time for the fakes of KRA's services and of the cloud ledger:
// Kenyan time, the fixed offset +03:00 without daylight saving.
#pragma once

#include <cstdint>
#include <string>

namespace tavoro::fakes {

// yyyyMMddHHmmss of an instant given in milliseconds since 1970.
std::string kenya_datetime(std::int64_t epoch_ms);
// yyyyMMdd, the KRA day of the instant.
std::string kenya_day(std::int64_t epoch_ms);
// The system clock in milliseconds since 1970.
std::int64_t system_now_ms();

}  // namespace tavoro::fakes
