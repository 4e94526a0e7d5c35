// An exit's standing as a badge: what still needs someone stands out, the finished steps back.
import { Badge } from "@/kit";
import type { ExitStatus } from "./exit-types";
import { EXIT_WORDS as W } from "./exit-words";

const VARIANTS = { draft: "outline", submitted: "warning", approved: "info", settled: "success", cancelled: "secondary" } as const satisfies Record<ExitStatus, string>;

export function ExitStatusBadge({ status }: { status: ExitStatus }) {
  return <Badge variant={VARIANTS[status]}>{W.statuses[status]}</Badge>;
}
