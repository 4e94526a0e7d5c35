// Until the money screen and the business settings page land, their routes open the
// record form and the close parts from here, so they can be used (and driven in
// Chromium) on a real book. The screens that own these routes replace them.
import { useState } from "react";
import { Button } from "@/kit";
import { ClosedPeriodsCard, MonthEndCloseCard } from "./close/close-cards";
import { OpeningBalancesDialog } from "./close/opening-balances-dialog";
import type { Direction } from "./record/categories";
import { RecordMoneyDialog, useRecordMoneyPreload } from "./record/lazy-record-money";

export function MoneyStandIn() {
  const [direction, setDirection] = useState<Direction | null>(null);
  useRecordMoneyPreload();
  return (
    <section className="mx-auto flex max-w-3xl flex-col gap-4 p-6">
      <h1 className="text-2xl font-semibold">Money</h1>
      <div className="flex gap-2">
        <Button onClick={() => setDirection("in")}>Money in</Button>
        <Button variant="outline" onClick={() => setDirection("out")}>
          Money out
        </Button>
      </div>
      <RecordMoneyDialog open={direction !== null} direction={direction ?? "in"} onOpenChange={(open) => !open && setDirection(null)} />
    </section>
  );
}

export function BusinessSettingsStandIn() {
  const [opening, setOpening] = useState(false);
  return (
    <section className="mx-auto flex max-w-3xl flex-col gap-4 p-6">
      <h1 className="text-2xl font-semibold">Business details</h1>
      <MonthEndCloseCard />
      <ClosedPeriodsCard />
      <Button variant="outline" className="self-start" onClick={() => setOpening(true)}>
        Enter opening balances
      </Button>
      <OpeningBalancesDialog open={opening} onOpenChange={setOpening} />
    </section>
  );
}
