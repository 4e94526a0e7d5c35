// Ids that several devices must agree on without talking to each other
// (statement lines, reconciliations and their ticks, records made with an
// external reference) are derived from a key text instead of drawn at random.
#pragma once

#include <string>
#include <string_view>

namespace tavoro::core {

// 32 lower-case hex digits: the 128-bit cyrb128 hash of the text's UTF-16
// code units, its four 32-bit lanes in order. The browser build hashes the
// same units, so both give the same id. Invalid UTF-8 bytes hash as U+FFFD.
std::string stable_id(std::string_view key_text);

}  // namespace tavoro::core
