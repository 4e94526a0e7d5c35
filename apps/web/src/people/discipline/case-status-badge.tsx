// A case's status as a badge: open matters stand out, closed ones step back.
import { Badge } from "@/kit";
import type { CaseStatus } from "./case-types";
import { CASE_WORDS as W } from "./case-words";

const VARIANTS = { open: "warning", hearing: "warning", decided: "default", appealed: "info", closed: "secondary" } as const satisfies Record<CaseStatus, string>;

export function CaseStatusBadge({ status }: { status: CaseStatus }) {
  return <Badge variant={VARIANTS[status]}>{W.statuses[status]}</Badge>;
}
