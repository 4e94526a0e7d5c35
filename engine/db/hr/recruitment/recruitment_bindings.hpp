// The methods of recruitment: openings and their approval, candidates and the
// pipeline, CVs, scorecards, data deletion and the retention setting.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_recruitment_bindings();

}  // namespace tavoro::db
