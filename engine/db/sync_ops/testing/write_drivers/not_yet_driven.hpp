// The write methods of the registry that have no driver yet: each changes a
// synced record, or may, and no test here shows yet that its change reaches the
// other device. The list is held exact: a method that gains a driver leaves it,
// and a new write method is never added to it silently.
#pragma once

#include <string_view>

namespace tavoro::db::test_support {

inline constexpr std::string_view kNotYetDriven[] = {
    "acknowledgeReconEvidence",
};

}  // namespace tavoro::db::test_support
