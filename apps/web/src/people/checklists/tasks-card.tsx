// HR tasks, earliest due first: everyone's on the people page, one person's on their
// profile. An open task is marked done or skipped (a skip needs its reason), a closed
// one reopened; starting a checklist is offered on a profile.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { Badge, Button, Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, NoteDialog, RetryAlert, Skeleton, ToggleGroup, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import type { PeopleFormat } from "../people-format";
import { ShowRest, useFirstShown } from "../first-shown";
import { directoryQuery } from "../people-reads";
import { attempt } from "../people-write";
import { tasksQuery } from "./checklist-reads";
import { assigneeText, overdue, taskMoves } from "./checklist-rules";
import type { HrTask, TaskStatus } from "./checklist-types";
import { CHECKLIST_WORDS as W } from "./checklist-words";
import { StartChecklistDialog } from "./start-checklist-dialog";

const MOVE_LABELS: Record<TaskStatus, (title: string) => string> = { done: W.markDoneFor, skipped: W.skipFor, open: W.reopenFor };
const MOVE_WORDS: Record<TaskStatus, string> = { done: W.markDone, skipped: W.skip, open: W.reopen };
const MOVED: Record<TaskStatus, string> = { done: W.taskDone, skipped: W.taskSkipped, open: W.taskReopened };

const FIRST_SHOWN = 10;

async function move(task: HrTask, status: TaskStatus, note = "") {
  await attempt(() => db.completeHrTask({ id: task.id, status, note }));
  toast.success(MOVED[status]);
  void invalidateBooks();
}

export function TasksCard({ employeeId, format }: { employeeId?: string; format: PeopleFormat }) {
  const [filter, setFilter] = useState<"open" | "all">("open");
  const tasks = useQuery(tasksQuery({ employeeId, open: filter === "open" }));
  const canMove = useMethodsAllowed("completeHrTask");
  const canStart = useMethodsAllowed(["startChecklist", "hrChecklistTemplates"]) && employeeId !== undefined;
  const everyone = useQuery({ ...directoryQuery("all", ""), enabled: employeeId === undefined }).data;
  const names = useMemo(() => new Map((everyone ?? []).map((person) => [person.id, person.name])), [everyone]);
  const [skipping, setSkipping] = useState<HrTask | null>(null);
  const [starting, setStarting] = useState(false);
  const { shown, hidden, showAll } = useFirstShown(tasks.data ?? [], FIRST_SHOWN);

  let body;
  if (tasks.isPending) body = <Skeleton className="h-16" />;
  else if (tasks.isError) body = <RetryAlert title={W.loadFailed} onRetry={() => void tasks.refetch()} error={tasks.error} />;
  else if (tasks.data.length === 0) body = <EmptyState size="sm" title={filter === "open" ? W.noOpenTasks : W.noTasks} description={employeeId ? undefined : W.noOpenTasksHint} />;
  else
    body = (
      <>
        <ul className="flex flex-col divide-y" aria-label={employeeId ? W.personTasks : W.tasks}>
          {shown.map((task) => (
            <li key={task.id} className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm">
              <span className="flex min-w-0 flex-col">
                <span className="font-medium">{task.title}</span>
                <span className="text-muted-foreground">
                  {[employeeId ? null : names.get(task.employeeId), assigneeText(task.assignee), task.dueOn ? W.due(format.day(task.dueOn)) : W.noDueDate].filter(Boolean).join(" · ")}
                </span>
                {task.note && <span className="text-muted-foreground italic">{task.note}</span>}
              </span>
              <span className="flex flex-wrap items-center gap-2">
                {overdue(task, format.today) && <Badge variant="destructive">{W.overdue}</Badge>}
                {task.status !== "open" && <Badge variant="secondary">{W.statuses[task.status]}</Badge>}
                {canMove &&
                  taskMoves(task).map((status) => (
                    <Button
                      key={status}
                      size="xs"
                      variant={status === "done" ? "outline" : "ghost"}
                      aria-label={MOVE_LABELS[status](task.title)}
                      onClick={() => (status === "skipped" ? setSkipping(task) : void move(task, status).catch(() => undefined))}
                    >
                      {MOVE_WORDS[status]}
                    </Button>
                  ))}
              </span>
            </li>
          ))}
        </ul>
        <ShowRest hidden={hidden} onClick={showAll} />
      </>
    );
  return (
    <Card size="sm" role="region" aria-label={employeeId ? W.personTasks : W.tasks}>
      <CardHeader>
        <CardTitle>{employeeId ? W.personTasks : W.tasks}</CardTitle>
        {!employeeId && <CardDescription>{W.tasksHint}</CardDescription>}
        <CardAction className="flex flex-wrap items-center justify-end gap-2">
          <ToggleGroup
            aria-label={W.showTasks}
            variant="segmented"
            size="sm"
            value={[filter]}
            items={(["open", "all"] as const).map((value) => ({ value, label: W.taskFilters[value] }))}
            onValueChange={([next]) => next && setFilter(next as "open" | "all")}
          />
          {canStart && (
            <Button size="sm" variant="outline" onClick={() => setStarting(true)}>
              {W.startChecklist}
            </Button>
          )}
        </CardAction>
      </CardHeader>
      <CardContent className="flex flex-col">{body}</CardContent>
      {starting && employeeId && <StartChecklistDialog employeeId={employeeId} onClose={() => setStarting(false)} />}
      <NoteDialog
        open={skipping !== null}
        onOpenChange={(open) => !open && setSkipping(null)}
        method="completeHrTask"
        title={W.skipTitle}
        description={W.skipHint}
        label={W.skipNote}
        needNote={W.skipNeedsNote}
        confirmLabel={W.skip}
        onConfirm={async (note) => {
          if (skipping) await move(skipping, "skipped", note);
        }}
      />
    </Card>
  );
}
