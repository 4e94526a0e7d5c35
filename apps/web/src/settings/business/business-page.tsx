// Business details: what invoices show, when the books start, the month-end close
// and closed periods, opening balances and the negative stock setting.
import { useState } from "react";
import { ClosedPeriodsCard, MonthEndCloseCard, OpeningBalancesDialog } from "@/books";
import { Button, OfflineReason, useWriteGate } from "@/kit";
import { settingsArea } from "../areas";
import { SettingsFrame } from "../frame/settings-frame";
import { DetailsCard } from "./details-card";
import { StartDateCard } from "./start-date-card";
import { StockCard } from "./stock-card";

const OPENING_METHODS = ["postEntry"] as const;

export function BusinessPage() {
  const [opening, setOpening] = useState(false);
  const openingGate = useWriteGate(OPENING_METHODS);
  const area = settingsArea("business");
  return (
    <SettingsFrame title={area.title} description={area.description}>
      <DetailsCard />
      <StartDateCard />
      <MonthEndCloseCard />
      <ClosedPeriodsCard />
      {openingGate !== "hidden" && (
        <OfflineReason gate={openingGate}>
          <Button variant="outline" className="self-start" disabled={openingGate !== "ready"} onClick={() => setOpening(true)}>
            Enter opening balances
          </Button>
        </OfflineReason>
      )}
      <OpeningBalancesDialog open={opening} onOpenChange={setOpening} />
      <StockCard />
    </SettingsFrame>
  );
}
