// Business details: what invoices show, when the books start, the month-end close
// and closed periods, opening balances and the negative stock setting.
import { useState } from "react";
import { ClosedPeriodsCard, MonthEndCloseCard, OpeningBalancesDialog } from "@/books";
import { Button } from "@/kit";
import { SettingsFrame } from "../frame/settings-frame";
import { DetailsCard } from "./details-card";
import { StartDateCard } from "./start-date-card";
import { StockCard } from "./stock-card";

export function BusinessPage() {
  const [opening, setOpening] = useState(false);
  return (
    <SettingsFrame title="Business details" description="What your invoices show and how your books are framed in time.">
      <DetailsCard />
      <StartDateCard />
      <MonthEndCloseCard />
      <ClosedPeriodsCard />
      <Button variant="outline" className="self-start" onClick={() => setOpening(true)}>
        Enter opening balances
      </Button>
      <OpeningBalancesDialog open={opening} onOpenChange={setOpening} />
      <StockCard />
    </SettingsFrame>
  );
}
