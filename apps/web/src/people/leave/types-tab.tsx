// The leave types of the business: the country's seeded from its pack, each marked
// statutory or common practice as the pack's law says, and the business's own, each
// with its rules in a line; written, archived and restored here.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Card, CardContent, EmptyState, GatedConfirmDialog, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { attempt } from "../people-write";
import { leaveTypesQuery } from "./leave-reads";
import { amountText } from "@/kit/days";
import { blankTypeForm, tiersText, typeFormOf, typeRecordOf, type TypeForm } from "./leave-rules";
import type { LeaveType } from "./leave-types";
import { LEAVE_WORDS as WORDS } from "./leave-words";
import { TypeDialog } from "./type-dialog";

/** The type's rules in one line: "21 days a year · Earned monthly · 7 days at full pay, then …". */
export function typeSummary(type: LeaveType): string {
  const parts: string[] = [];
  if (type.entitlementMilli > 0) parts.push(WORDS.perYear(amountText(type.entitlementMilli, type.unit)));
  parts.push(WORDS.accruals[type.accrual]);
  if (type.payTiers.length > 0) parts.push(tiersText(type.payTiers, type.unit));
  // Without tiers a type that pauses accrual is the unpaid kind.
  else if (type.pausesAccrual) parts.push(WORDS.unpaid);
  if (type.eligibleAfterMonths > 0) parts.push(WORDS.afterMonths(type.eligibleAfterMonths));
  if (type.minNoticeDays > 0) parts.push(WORDS.noticeDays(type.minNoticeDays));
  if (type.requiresDocument) parts.push(WORDS.needsDocument);
  return parts.join(" · ");
}

export function TypesTab() {
  const types = useQuery(leaveTypesQuery);
  const canSave = useMethodsAllowed("saveLeaveType");
  const canSeed = useMethodsAllowed("seedLeaveTypes");
  const [editing, setEditing] = useState<TypeForm | null>(null);
  const [archiving, setArchiving] = useState<LeaveType | null>(null);
  const [seeding, setSeeding] = useState(false);
  const seed = async () => {
    setSeeding(true);
    try {
      await attempt(() => db.seedLeaveTypes());
      toast.success(WORDS.seeded);
      void invalidateBooks();
    } catch {
      // The toast said why.
    } finally {
      setSeeding(false);
    }
  };
  const restore = async (type: LeaveType) => {
    await attempt(() => db.saveLeaveType({ ...typeRecordOf(type), archived: false }));
    toast.success(WORDS.restoredType(type.name));
    void invalidateBooks();
  };
  const seedButton = canSeed && (
    <Button variant={types.data?.length ? "outline" : "default"} disabled={seeding} onClick={() => void seed()}>
      {WORDS.seedTypes}
    </Button>
  );

  let body;
  if (types.isPending) body = <Skeleton className="h-40" />;
  else if (types.isError) body = <RetryAlert title={WORDS.typesFailed} onRetry={() => void types.refetch()} error={types.error} />;
  else if (types.data.length === 0) body = <EmptyState bordered title={WORDS.noTypes} description={WORDS.noTypesHint} action={seedButton || undefined} />;
  else
    body = (
      <Card>
        <CardContent>
          <ul className="flex flex-col divide-y" aria-label={WORDS.tabs.types}>
            {types.data.map((type) => (
              <li key={type.id} className="flex flex-col gap-2 py-3 sm:flex-row sm:items-center sm:justify-between" data-slot="leave-type" aria-label={type.name}>
                <div className="flex min-w-0 flex-col gap-1">
                  <span className="flex flex-wrap items-center gap-2 font-medium">
                    {type.name}
                    {type.packKey && <Badge variant="outline">{type.statutory ? WORDS.statutory : WORDS.practice}</Badge>}
                    {type.healthClass && <Badge variant="secondary">{WORDS.healthBadge}</Badge>}
                    {type.archived && <Badge variant="secondary">{WORDS.archived}</Badge>}
                  </span>
                  <span className="text-sm text-muted-foreground">{typeSummary(type)}</span>
                </div>
                {canSave && (
                  <span className="flex shrink-0 flex-wrap gap-2">
                    {type.archived ? (
                      <Button size="sm" variant="outline" onClick={() => void restore(type).catch(() => undefined)}>
                        {WORDS.restoreType}
                      </Button>
                    ) : (
                      <>
                        <Button size="sm" variant="outline" onClick={() => setEditing(typeFormOf(type))}>
                          {WORDS.editType}
                        </Button>
                        <Button size="sm" variant="ghost" onClick={() => setArchiving(type)}>
                          {WORDS.archiveType}
                        </Button>
                      </>
                    )}
                  </span>
                )}
              </li>
            ))}
          </ul>
        </CardContent>
      </Card>
    );

  return (
    <div className="flex flex-col gap-4">
      {(canSave || canSeed) && (
        <div className="flex flex-wrap justify-end gap-2">
          {types.data?.length ? seedButton : null}
          {canSave && <Button onClick={() => setEditing(blankTypeForm())}>{WORDS.newType}</Button>}
        </div>
      )}
      {body}
      {editing && <TypeDialog start={editing} onClose={() => setEditing(null)} />}
      <GatedConfirmDialog
        open={archiving !== null}
        onOpenChange={(open) => !open && setArchiving(null)}
        method="saveLeaveType"
        title={WORDS.archiveTitle(archiving?.name ?? "")}
        description={WORDS.archiveHint}
        confirmLabel={WORDS.archiveType}
        onConfirm={async () => {
          if (!archiving) return;
          await attempt(() => db.saveLeaveType({ ...typeRecordOf(archiving), archived: true }));
          toast.success(WORDS.archivedType(archiving.name));
          void invalidateBooks();
        }}
      />
    </div>
  );
}
