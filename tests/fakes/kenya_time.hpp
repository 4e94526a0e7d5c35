// KRA's forms of time for the fakes of KRA's services and of the cloud ledger:
// Kenyan time, the fixed offset +03:00 without daylight saving.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace tavoro::fakes {

// yyyyMMddHHmmss of an instant given in milliseconds since 1970.
std::string kenya_datetime(std::int64_t epoch_ms);
// yyyyMMdd, the KRA day of the instant.
std::string kenya_day(std::int64_t epoch_ms);
// The system clock in milliseconds since 1970.
std::int64_t system_now_ms();

// A stand-in's clock: the system's, or the test's own once it gives one, so a
// test that moves its agent's clock on moves the service's with it (days end,
// leases lapse); an offset runs on top of either.
class FakeClock {
 public:
  std::int64_t now_ms() const { return (source_ ? source_() : system_now_ms()) + offset_ms_; }
  void set_source(std::function<std::int64_t()> source) { source_ = std::move(source); }
  void set_offset(std::int64_t offset_ms) { offset_ms_ = offset_ms; }

 private:
  std::function<std::int64_t()> source_;
  std::int64_t offset_ms_ = 0;
};

}  // namespace tavoro::fakes
