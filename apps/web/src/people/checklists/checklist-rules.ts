// What the checklist screens decide without the engine: which templates are current,
// what a task may turn into, how an assignee reads, and the editor's draft with the
// checks of what a field must hold, so a slip is shown beside its field before anything
// is sent.
import type { AssigneeKind, ChecklistKind, ChecklistTemplate, HrAssignee, HrTask, TaskStatus } from "./checklist-types";
import { CHECKLIST_WORDS as W } from "./checklist-words";

export const MOST_ITEMS = 100;

/** The versions that can be started and edited: archived ones stay in the engine's list only. */
export const currentTemplates = (templates: readonly ChecklistTemplate[]) => templates.filter((template) => !template.archived);

export function assigneeText(assignee: HrAssignee): string {
  if (assignee.kind === "manager") return W.manager;
  if (assignee.kind === "employee") return W.employee;
  return assignee.id ?? "";
}

/** An open task is done or skipped; a closed one can only be reopened. */
export const taskMoves = (task: HrTask): TaskStatus[] => (task.status === "open" ? ["done", "skipped"] : ["open"]);

export const overdue = (task: HrTask, today: string) => task.status === "open" && task.dueOn !== null && task.dueOn < today;

export interface ItemDraft {
  title: string;
  kind: AssigneeKind;
  who: string;
  dueDays: string;
}

export interface ChecklistDraft {
  id: string | null;
  kind: ChecklistKind;
  name: string;
  items: ItemDraft[];
  archived: boolean;
  used: boolean;
  version: number;
}

export const emptyItem = (): ItemDraft => ({ title: "", kind: "role", who: "HR", dueDays: "0" });

export function draftOf(template?: ChecklistTemplate): ChecklistDraft {
  if (!template) return { id: null, kind: "onboarding", name: "", items: [emptyItem()], archived: false, used: false, version: 1 };
  return {
    id: template.id,
    kind: template.kind,
    name: template.name,
    items: template.items.map((item) => ({ title: item.title, kind: item.assignee.kind, who: item.assignee.id ?? "", dueDays: String(item.dueDays) })),
    archived: template.archived,
    used: template.firstUsedAt !== null,
    version: template.version,
  };
}

const namesSomeone = (kind: AssigneeKind) => kind === "role" || kind === "person";
const wholeDays = (text: string) => (/^-?\d+$/.test(text.trim()) ? Number(text.trim()) : NaN);

/** Field messages keyed "name", "items", "items.<n>.title", "items.<n>.who", "items.<n>.dueDays". */
export function checkDraft(draft: ChecklistDraft): Record<string, string> {
  const found: Record<string, string> = {};
  if (!draft.name.trim()) found.name = W.nameRequired;
  if (draft.items.length === 0 || draft.items.length > MOST_ITEMS) found.items = W.itemsRange;
  draft.items.forEach((item, index) => {
    if (!item.title.trim()) found[`items.${index}.title`] = W.titleRequired;
    if (namesSomeone(item.kind) && !item.who.trim()) found[`items.${index}.who`] = W.whoRequired;
    // How far from the start an item may fall is the engine's to say.
    if (Number.isNaN(wholeDays(item.dueDays))) found[`items.${index}.dueDays`] = W.dueDaysWhole;
  });
  return found;
}

/** The template as saveChecklistTemplate takes it; the engine decides version and supersession. */
export function templateInput(draft: ChecklistDraft): Omit<ChecklistTemplate, "id" | "supersedesId" | "firstUsedAt"> & { id?: string } {
  return {
    ...(draft.id ? { id: draft.id } : {}),
    kind: draft.kind,
    name: draft.name.trim(),
    version: draft.version,
    items: draft.items.map((item) => ({
      title: item.title.trim(),
      assignee: namesSomeone(item.kind) ? { kind: item.kind, id: item.who.trim() } : { kind: item.kind },
      dueDays: wholeDays(item.dueDays),
    })),
    archived: draft.archived,
  };
}

/** Saving a used version makes the next one. */
export const saveLabel = (draft: ChecklistDraft) => (draft.used ? W.saveVersion(draft.version + 1) : W.save);
