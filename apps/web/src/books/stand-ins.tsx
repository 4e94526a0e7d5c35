// Until the money screen lands, its route opens the record form from here, so it can
// be used (and driven in Chromium) on a real book. The money screen replaces it.
import { useState } from "react";
import { Button } from "@/kit";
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
