// The checklist part of the people page: everyone's open HR tasks beside the
// checklists they come from, and one person's tasks on their profile, where the
// viewer may read them.
import { useMethodsAllowed } from "@/kit";
import type { PeopleFormat } from "../people-format";
import { TasksCard } from "./tasks-card";
import { TemplatesCard } from "./templates-card";

export function PeopleChecklists({ format }: { format: PeopleFormat }) {
  const canTasks = useMethodsAllowed("hrTasks");
  const canTemplates = useMethodsAllowed("hrChecklistTemplates");
  if (!canTasks && !canTemplates) return null;
  return (
    <div className="grid gap-4 lg:grid-cols-2">
      {canTasks && <TasksCard format={format} />}
      {canTemplates && <TemplatesCard />}
    </div>
  );
}

/** One person's tasks on their profile. */
export function PersonTasks({ employeeId, format }: { employeeId: string; format: PeopleFormat }) {
  return useMethodsAllowed("hrTasks") ? <TasksCard employeeId={employeeId} format={format} /> : null;
}
