// Tests only: the owner's preferences with names shared with the assistant,
// for the tests of what the reads do with the stored names themselves.
#pragma once

#include <string_view>

namespace tavoro::db::test_support {

inline constexpr std::string_view kShareNamesSql =
    R"(INSERT INTO ai_prefs(user_id,prefs) VALUES('device-owner','{"autoApply":[],)"
    R"("noticeSeen":false,"shareNames":true}'))";

}  // namespace tavoro::db::test_support
