// The books' dialogs that other parts of the page open by name (the quick add, the home
// screen's close card and get-started list): the host holds their open state and hands
// an opener for each to the registry it is given, so it never reaches into the frame.
// The frame holds the host from the first screen on, so the lock and opening balance
// dialogs (and the forms they are made of) load when first opened, not with the frame.
import { lazy, Suspense, useEffect, useState } from "react";
import type { Direction } from "./record/categories";
import { RecordMoneyDialog, useRecordMoneyPreload } from "./record/lazy-record-money";

const LockDialog = lazy(() => import("./close/lock-dialogs").then((module) => ({ default: module.LockDialog })));
const OpeningBalancesDialog = lazy(() =>
  import("./close/opening-balances-dialog").then((module) => ({ default: module.OpeningBalancesDialog })),
);

export interface BooksOpeners {
  /** The record form, in the direction asked. */
  recordMoney: (direction: Direction) => void;
  /** The lock dialog for the month ending on the day. */
  closeDialog: (periodEnd: string) => void;
  openingBalances: () => void;
}

/** Plugs one opener in; answers the unplugging. */
export type RegisterOpener = <K extends keyof BooksOpeners>(name: K, open: BooksOpeners[K]) => () => void;

export function BooksDialogsHost({ register }: { register: RegisterOpener }) {
  const [direction, setDirection] = useState<Direction | null>(null);
  const [periodEnd, setPeriodEnd] = useState<string | null>(null);
  const [opening, setOpening] = useState(false);
  useRecordMoneyPreload();
  useEffect(() => {
    const unplug = [
      register("recordMoney", (next) => setDirection(next)),
      register("closeDialog", (day) => setPeriodEnd(day)),
      register("openingBalances", () => setOpening(true)),
    ];
    return () => unplug.forEach((undo) => undo());
  }, [register]);
  return (
    <>
      <RecordMoneyDialog open={direction !== null} direction={direction ?? "in"} onOpenChange={(open) => !open && setDirection(null)} />
      {periodEnd !== null && (
        <Suspense fallback={null}>
          <LockDialog open fixedDate={periodEnd} onOpenChange={(open) => !open && setPeriodEnd(null)} />
        </Suspense>
      )}
      {opening && (
        <Suspense fallback={null}>
          <OpeningBalancesDialog open onOpenChange={setOpening} />
        </Suspense>
      )}
    </>
  );
}
