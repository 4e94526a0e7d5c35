// The month-end close card and the closed periods card of the business settings. Their
// writes follow the write gate: hidden without the methods, held back while cloud books
// are offline.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { localeForPack, makeMoney } from "@/kit/format";
import { OfflineReason, useLinkShown, useWriteGate } from "@/kit/overlays/gate";
import { Button, buttonClass } from "@/kit/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/kit/ui/card";
import { Eyebrow } from "@/kit/ui/stats";
import { CheckIcon, InfoIcon } from "@/kit/icons";
import { reportError } from "@/notify/notify";
import { companyQuery, useBookToday } from "../book-reads";
import {
  checkRows,
  closePeriodEnd,
  closeProgress,
  historyText,
  instantLabel,
  dayLabel,
  lockStartDate,
  longDay,
  monthName,
  type CheckRow,
  type CloseChecklist,
  type LockEvent,
} from "./close-model";
import { LockDialog, ReopenDialog } from "./lock-dialogs";
import { core } from "@/wasm/core";

const HISTORY_SHOWN = 3;
const LOCK_METHODS = ["setLockDate"] as const;
const REVIEW_METHODS = ["markTaxesReviewed"] as const;

/** Last month's close: what is still open, and the button that locks it. Hidden when there is nothing to close. */
export function MonthEndCloseCard() {
  const today = useBookToday();
  const company = useQuery(companyQuery);
  const periodEnd = today && company.data ? closePeriodEnd(today, company.data) : null;
  const checklist = useQuery({
    queryKey: ["db", "closeChecklist", periodEnd],
    queryFn: async () => (await db.closeChecklist(periodEnd)) as CloseChecklist,
    enabled: periodEnd !== null,
  });
  const [locking, setLocking] = useState(false);
  const lockGate = useWriteGate(LOCK_METHODS);
  if (!periodEnd || !checklist.data || checklist.data.locked || !company.data) return null;
  const money = makeMoney(company.data.currency, localeForPack(company.data.packId));
  const progress = closeProgress(checklist.data);
  const rows = checkRows(checklist.data, money);
  return (
    <Card data-slot="close-card">
      <CardHeader>
        <Eyebrow marker={false}>{`${progress.done} of ${progress.total} checked`}</Eyebrow>
        <CardTitle>{`Close ${monthName(periodEnd)}`}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div
          role="progressbar"
          aria-label={`${progress.done} of ${progress.total} checked`}
          aria-valuenow={Math.round((progress.done / Math.max(1, progress.total)) * 100)}
          aria-valuemin={0}
          aria-valuemax={100}
          className="h-2 overflow-hidden rounded-full bg-muted"
        >
          <div className="h-full bg-primary" style={{ width: `${(progress.done / Math.max(1, progress.total)) * 100}%` }} />
        </div>
        <ul className="flex flex-col gap-3">
          {rows.map((row) => (
            <CheckRowItem key={row.kind} row={row} periodEnd={periodEnd} />
          ))}
        </ul>
        {lockGate !== "hidden" && (
          <OfflineReason gate={lockGate}>
            <Button
              variant={progress.open === 0 ? "default" : "outline"}
              className="self-start"
              disabled={lockGate !== "ready"}
              onClick={() => setLocking(true)}
            >
              {`Lock up to ${dayLabel(periodEnd)}`}
            </Button>
          </OfflineReason>
        )}
      </CardContent>
      <LockDialog open={locking} onOpenChange={setLocking} fixedDate={periodEnd} openChecks={rows.filter((row) => !row.done).map((row) => row.text)} />
    </Card>
  );
}

function CheckRowItem({ row, periodEnd }: { row: CheckRow; periodEnd: string }) {
  const [pending, setPending] = useState(false);
  const reviewGate = useWriteGate(REVIEW_METHODS);
  const shown = useLinkShown();
  const review = async (reviewed: boolean) => {
    setPending(true);
    try {
      await db.markTaxesReviewed(periodEnd, !reviewed);
      void invalidateBooks();
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
    } finally {
      setPending(false);
    }
  };
  return (
    <li className="flex flex-wrap items-center gap-3 text-sm" data-done={row.done || undefined}>
      <span aria-hidden className={row.done ? "text-emerald-600" : "text-amber-600"}>
        {row.done ? <CheckIcon className="size-4" /> : <InfoIcon className="size-4" />}
      </span>
      <span className="min-w-0 flex-1">{row.text}</span>
      {row.links.filter((link) => shown(link.to)).map((link) => (
        <Link key={link.label} to={link.to as never} search={link.search as never} className={buttonClass("link", "sm")}>
          {link.label}
        </Link>
      ))}
      {row.review && reviewGate !== "hidden" && (
        <OfflineReason gate={reviewGate}>
          <Button variant="outline" size="sm" disabled={pending || reviewGate !== "ready"} onClick={() => void review(row.review!.reviewed)}>
            {row.review.label}
          </Button>
        </OfflineReason>
      )}
    </li>
  );
}

/** The lock in force, its latest changes, and the lock and reopen buttons. */
export function ClosedPeriodsCard() {
  const today = useBookToday();
  const company = useQuery(companyQuery);
  const history = useQuery({ queryKey: ["db", "lockHistory"], queryFn: async () => (await db.lockHistory()) as LockEvent[] });
  const [dialog, setDialog] = useState<"lock" | "reopen" | null>(null);
  const gate = useWriteGate(LOCK_METHODS);
  const lockDate = company.data?.lockDate ?? null;
  const close = (open: boolean) => !open && setDialog(null);
  return (
    <Card data-slot="closed-periods">
      <CardHeader>
        <CardTitle>Closed periods</CardTitle>
        <CardDescription>{lockDate ? `Locked up to ${longDay(lockDate)}. Nothing dated on or before it can change.` : "Nothing locked."}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {history.data && history.data.length > 0 && (
          <ul aria-label="History" className="flex flex-col gap-2 text-sm">
            {history.data.slice(0, HISTORY_SHOWN).map((event) => (
              <li key={`${event.at}-${event.action}`} className="flex flex-col">
                <span className="flex justify-between gap-3">
                  <span className="font-medium">{historyText(event)}</span>
                  <span className="text-muted-foreground">{instantLabel(event.at)}</span>
                </span>
                {event.reason && <span className="truncate text-muted-foreground">{event.reason}</span>}
              </li>
            ))}
          </ul>
        )}
        {gate !== "hidden" && (
          <div className="flex gap-2">
            <OfflineReason gate={gate}>
              <Button disabled={gate !== "ready" || !today || (lockDate !== null && lockDate >= today)} onClick={() => setDialog("lock")}>
                Lock books
              </Button>
            </OfflineReason>
            {lockDate && (
              <OfflineReason gate={gate}>
                <Button variant="outline" disabled={gate !== "ready"} onClick={() => setDialog("reopen")}>
                  Reopen
                </Button>
              </OfflineReason>
            )}
          </div>
        )}
      </CardContent>
      {today && (
        <LockDialog
          open={dialog === "lock"}
          onOpenChange={close}
          initialDate={lockStartDate(today, lockDate)}
          min={lockDate ? core.addDays(lockDate, 1) : undefined}
        />
      )}
      {lockDate && <ReopenDialog open={dialog === "reopen"} onOpenChange={close} lockDate={lockDate} />}
    </Card>
  );
}
