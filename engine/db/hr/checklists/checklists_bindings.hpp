// The checklist and task methods HR serves: hrTasks, hrChecklistTemplates,
// saveChecklistTemplate, startChecklist and completeHrTask.
#pragma once

#include "db/base/method_binding.hpp"

namespace tavoro::db {

BindingTable hr_checklists_bindings();

}  // namespace tavoro::db
