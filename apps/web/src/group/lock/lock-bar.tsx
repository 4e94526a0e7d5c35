// The lock and unlock buttons of a group period, each behind its question. A
// lock reads the group view, the business list and every sister's figures
// afresh before it sends anything to the parent's book.
import { useState } from "react";
import type { BusinessRecord } from "@/device/businesses";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Button, ConfirmDialog } from "@/kit";
import { toast } from "@/notify/notify";
import { readSisterFigures } from "../gather/sister-reads";
import { groupSentence } from "../group-reads";
import type { GroupView } from "../group-types";
import { GROUP_WORDS } from "../group-words";
import { freshFigures, type LockAction } from "./lock-rules";

export interface LockBarProps {
  action: LockAction;
  from: string;
  to: string;
  businesses: () => BusinessRecord[];
}

export function LockBar({ action, from, to, businesses }: LockBarProps) {
  const [asking, setAsking] = useState<LockAction>(null);
  // What the last try was refused with, shown in the question so it can be tried again.
  const [refusal, setRefusal] = useState<string | null>(null);
  const ask = (next: LockAction) => {
    setRefusal(null);
    setAsking(next);
  };
  const refused = (error: unknown) => {
    const text = groupSentence(error);
    setRefusal(text);
    toast.error(text);
  };

  const lock = async () => {
    try {
      const view = (await db.groupSetup()) as GroupView;
      const sisters = view.setup?.entities.slice(1) ?? [];
      const figures = await freshFigures(sisters, businesses(), from, to, readSisterFigures);
      await db.lockGroupPeriod({ from, to, figures });
      await invalidateBooks();
      toast.success(GROUP_WORDS.periodLocked);
    } catch (error) {
      refused(error);
      throw error;
    }
  };

  const unlock = async () => {
    try {
      await db.unlockGroupPeriod(to);
      await invalidateBooks();
      toast.success(GROUP_WORDS.periodUnlocked);
    } catch (error) {
      refused(error);
      throw error;
    }
  };

  if (action === null) return null;
  return (
    <>
      <Button size="sm" variant="outline" onClick={() => ask(action)}>
        {action === "lock" ? GROUP_WORDS.lockPeriod : GROUP_WORDS.unlockPeriod}
      </Button>
      {asking === "lock" && (
        <ConfirmDialog
          open
          onOpenChange={(open) => !open && setAsking(null)}
          title={GROUP_WORDS.lockTitle}
          description={GROUP_WORDS.lockText}
          confirmLabel={GROUP_WORDS.lock}
          cancelLabel={GROUP_WORDS.cancel}
          onConfirm={lock}
        >
          {refusal && <p className="text-sm text-destructive" data-slot="lock-refusal">{refusal}</p>}
        </ConfirmDialog>
      )}
      {asking === "unlock" && (
        <ConfirmDialog
          open
          onOpenChange={(open) => !open && setAsking(null)}
          title={GROUP_WORDS.unlockTitle}
          description={GROUP_WORDS.unlockText}
          confirmLabel={GROUP_WORDS.unlock}
          cancelLabel={GROUP_WORDS.cancel}
          onConfirm={unlock}
        >
          {refusal && <p className="text-sm text-destructive" data-slot="lock-refusal">{refusal}</p>}
        </ConfirmDialog>
      )}
    </>
  );
}
