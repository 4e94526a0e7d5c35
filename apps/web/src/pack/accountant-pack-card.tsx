// The "Send to my accountant" card: a period (last month to start with), and one button
// that makes the pack and shares or saves it.
import { useRef, useState } from "react";
import { useBookToday } from "@/page/book-today";
import { useFrame } from "@/page/frame-context";
import {
  Button,
  Card,
  CardContent,
  CardDescription,
  CardFooter,
  CardHeader,
  CardTitle,
  OfflineReason,
  PeriodPicker,
  periodValue,
  Spinner,
  useWriteGate,
  type PeriodValue,
} from "@/kit";
import { toast } from "@/notify/notify";
import { buildAccountantPack } from "./build-pack";
import { canSharePack, deliverPack, packFailureMessage } from "./deliver-pack";
import { packLabel, packPeriodProblem } from "./pack-rules";

// The reads and the one write every pack makes; the ageing is added where it may be read.
const PACK_METHODS = ["status", "listAccounts", "balances", "listEntries", "recordExport"] as const;

export function AccountantPackCard() {
  const frame = useFrame();
  const today = useBookToday();
  const company = frame.status?.company ?? null;
  const fiscalYearStart = typeof company?.fiscalYearStart === "string" ? company.fiscalYearStart : "01-01";
  const [period, setPeriod] = useState<PeriodValue>(() => periodValue("last-month", today, fiscalYearStart));
  const [working, setWorking] = useState(false);
  const running = useRef(false);
  const gate = useWriteGate(PACK_METHODS);
  const [canShare] = useState(canSharePack);
  if (!company || gate === "hidden") return null;

  const problem = packPeriodProblem(period.from, period.to);
  const make = async () => {
    if (running.current) return;
    running.current = true;
    setWorking(true);
    try {
      const { from, to } = period;
      const file = await buildAccountantPack({ label: packLabel(from, to), from, to }, { offers: frame.offers, today });
      await deliverPack(file, canShare);
    } catch (error) {
      toast.error(packFailureMessage(error));
    } finally {
      running.current = false;
      setWorking(false);
    }
  };

  return (
    <Card data-slot="accountant-pack">
      <CardHeader>
        <CardTitle>Send to my accountant</CardTitle>
        <CardDescription>The period's reports as PDF and Excel, with the general ledger, in one zip.</CardDescription>
      </CardHeader>
      <CardContent className="flex min-w-0 flex-col gap-2">
        <span className="text-sm text-muted-foreground">Period</span>
        {/* On a phone the presets are wider than the card: they scroll rather than spill out. */}
        <div className="-mx-1 overflow-x-auto px-1 pb-1">
          <PeriodPicker value={period} onChange={setPeriod} today={today} fiscalYearStart={fiscalYearStart} />
        </div>
        {problem && <p className="text-sm text-destructive">{problem}</p>}
      </CardContent>
      <CardFooter>
        <OfflineReason gate={gate}>
          <Button disabled={working || problem !== null || gate !== "ready"} aria-busy={working || undefined} onClick={() => void make()}>
            {working && <Spinner decorative />}
            {working ? "Making the pack…" : canShare ? "Share with my accountant" : "Download the pack"}
          </Button>
        </OfflineReason>
      </CardFooter>
    </Card>
  );
}
