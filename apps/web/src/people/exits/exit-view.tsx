// One exit: who leaves, why and when, its standing and what it offers now (editing and
// submitting a draft, settling an approved one through payroll, cancelling), the warnings
// to review, and a tab each for the terms, the clearance, the final dues and the
// certificate. The final dues tab is there only for those who may see pay.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { Button, buttonClass, Card, CardContent, CardDescription, CardHeader, CardTitle, NoteDialog, RetryAlert, Skeleton, Tabs, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { saveQuietly } from "../me/me-files";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { WarningList } from "../warning-list";
import { CertificateTab } from "./certificate-tab";
import { ClearanceTab } from "./clearance-tab";
import { DuesTab } from "./dues-tab";
import { ExitDialog } from "./exit-dialog";
import { duesPreviewQuery, exitQuery } from "./exit-reads";
import { actionsFor } from "./exit-rules";
import { ExitStatusBadge } from "./exit-status-badge";
import type { Warning } from "../people-types";
import type { Exit, FinalDues, SettleExitResult, SettlementFiles } from "./exit-types";
import { EXIT_WORDS as W, type ExitTab } from "./exit-words";
import { TermsTab } from "./terms-tab";

type Open = "edit" | "submit" | "settle" | "cancel" | null;

function PayRun({ exit }: { exit: Exit }) {
  const files = useMethodsGranted("exitSettlementFiles") && exit.status === "settled";
  if (!exit.payrollRunId) return null;
  return (
    <div className="flex flex-col gap-2 rounded-md border p-3 sm:flex-row sm:items-center sm:justify-between" data-slot="exit-pay-run">
      <span className="flex flex-col">
        <span className="font-medium">{W.payRun}</span>
        <span className="text-sm text-muted-foreground">{exit.status === "settled" ? W.settledHint : W.payRunHint}</span>
      </span>
      <span className="flex flex-wrap gap-2">
        {files && (
          <>
            <Button variant="outline" onClick={saveQuietly(async () => ((await db.exitSettlementFiles(exit.id)) as SettlementFiles).payslip)}>
              {W.finalPayslip}
            </Button>
            <Button variant="outline" onClick={saveQuietly(async () => ((await db.exitSettlementFiles(exit.id)) as SettlementFiles).p9)}>
              {W.finalP9}
            </Button>
          </>
        )}
        <Link to="/payroll/$id" params={{ id: exit.payrollRunId }} className={buttonClass("outline")}>
          {W.openRun}
        </Link>
      </span>
    </div>
  );
}

/** The final dues' own warnings, the cap's among them. */
function duesWarnings(dues: FinalDues | null | undefined): Warning[] {
  if (!dues) return [];
  return dues.deductionsCapWarning ? [...dues.warnings, dues.deductionsCapWarning] : dues.warnings;
}

// The engine's word for a submitted exit whose dues changed since they were frozen, and
// for a settled one, what is left to pay or recover apart: by a settlement over changed
// dues, by what the final pay could not take back, and by the final period's account as
// the standing runs now pay it. None of them was there to review at submission.
const DUES_CHANGED = "dues_changed_since_submission";
const SINCE_SUBMISSION = new Set([DUES_CHANGED, "dues_left_after_settlement", "final_pay_recovered_apart", "final_period_left_apart"]);
const isSinceSubmission = (warning: Warning) => SINCE_SUBMISSION.has(warning.code);

/**
 * What a submission note answers: a draft's procedure warnings and, for someone who sees
 * pay, those of the final dues as they would freeze now, so the warnings the engine asks
 * a note for are the ones shown. Once submitted, the exit's warnings hold the frozen
 * dues' already.
 */
function useReviewWarnings(exit: Exit | undefined, paySeen: boolean): Warning[] {
  const draft = exit?.status === "draft";
  const preview = useQuery({ ...duesPreviewQuery(exit?.id ?? "", exit?.input as Exit["input"]), enabled: paySeen && draft });
  if (!exit) return [];
  if (!draft || !paySeen) return exit.warnings;
  // The dues repeat the procedure's warnings among their own: each is shown once.
  const seen = new Set(exit.warnings.map((warning) => warning.code));
  return [...exit.warnings, ...duesWarnings(preview.data).filter((warning) => !seen.has(warning.code))];
}

// The word that the dues as they now stand were seen: the warning then says by whom and
// when, and asks again only when they change once more.
async function markSeen(id: string) {
  try {
    await attempt(() => db.acknowledgeExitDuesChange({ id }));
  } catch {
    return;
  }
  toast.success(W.markedSeen);
  void invalidateBooks();
}

export function ExitView({ exitId, tab, onTab, name }: { exitId: string; tab: ExitTab; onTab: (tab: ExitTab) => void; name: (employeeId: string) => string }) {
  const format = usePeopleFormat();
  const read = useQuery(exitQuery(exitId));
  const [open, setOpen] = useState<Open>(null);
  const allowed = {
    edit: useMethodsAllowed("updateExit"),
    submit: useMethodsAllowed("submitExit"),
    settle: useMethodsAllowed("settleExit"),
    cancel: useMethodsAllowed("cancelExit"),
    seen: useMethodsAllowed("acknowledgeExitDuesChange"),
  };
  const paySeen = useMethodsGranted("previewFinalDues");
  const review = useReviewWarnings(read.data, paySeen);
  if (read.isPending) return <Skeleton className="h-64" />;
  if (read.isError) return <RetryAlert title={W.exitFailed} onRetry={() => void read.refetch()} error={read.error} />;
  const exit: Exit = read.data;
  const offered = actionsFor(exit);
  const close = () => setOpen(null);
  const buttons = (allowed.edit && offered.edit) || (allowed.submit && offered.submit) || (allowed.settle && offered.settle) || (allowed.cancel && offered.cancel);
  const tabs: ExitTab[] = paySeen ? ["terms", "clearance", "dues", "certificate"] : ["terms", "clearance", "certificate"];
  const shown = tabs.includes(tab) ? tab : "terms";
  return (
    <Card data-slot="exit">
      <CardHeader className="px-4 sm:px-6">
        <CardTitle className="flex flex-wrap items-center gap-2">
          <span>{name(exit.input.employeeId)}</span>
          <ExitStatusBadge status={exit.status} />
        </CardTitle>
        <CardDescription className="flex flex-wrap gap-x-3 gap-y-1">
          <span>{W.reasons[exit.input.reason]}</span>
          <span>{W.lastDayOn(format.day(exit.input.lastDay))}</span>
          <span>{W.noticeDays(exit.noticeDays)}</span>
          {exit.certificateIssuedOn && <span>{W.issuedOn(format.day(exit.certificateIssuedOn))}</span>}
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4 px-4 sm:px-6">
        {buttons && (
          <div className="flex flex-wrap gap-2">
            {allowed.edit && offered.edit && (
              <Button variant="outline" onClick={() => setOpen("edit")}>
                {W.editExit}
              </Button>
            )}
            {allowed.submit && offered.submit && <Button onClick={() => setOpen("submit")}>{W.submit}</Button>}
            {allowed.settle && offered.settle && (
              <Button onClick={() => setOpen("settle")}>{W.settle}</Button>
            )}
            {allowed.cancel && offered.cancel && (
              <Button variant="ghost" onClick={() => setOpen("cancel")}>
                {W.cancel}
              </Button>
            )}
          </div>
        )}
        <PayRun exit={exit} />
        <WarningList warnings={review.filter(isSinceSubmission)} title={W.warningsSince} slot="exit-dues-changed">
          {allowed.seen && !exit.duesChangeSeen && review.some((warning) => warning.code === DUES_CHANGED) && (
            <Button size="sm" variant="outline" className="mt-2" onClick={() => void markSeen(exit.id)}>
              {W.markSeen}
            </Button>
          )}
        </WarningList>
        <WarningList warnings={review.filter((warning) => !isSinceSubmission(warning))} title={exit.status === "draft" ? W.warningsTitle : W.warningsAfter} slot="exit-warnings" />
        <div className="overflow-x-auto">
          <Tabs
            listLabel={W.tabsLabel}
            selectedId={`exit-tab-${shown}`}
            onSelect={(id) => onTab(id.slice("exit-tab-".length) as ExitTab)}
            items={tabs.map((id) => ({ id: `exit-tab-${id}`, label: <span className="whitespace-nowrap">{W.tabs[id]}</span> }))}
          />
        </div>
        {shown === "terms" && <TermsTab exit={exit} />}
        {shown === "clearance" && <ClearanceTab exit={exit} />}
        {shown === "dues" && <DuesTab exit={exit} />}
        {shown === "certificate" && <CertificateTab exit={exit} />}
      </CardContent>
      {open === "edit" && <ExitDialog exit={exit} onClose={close} />}
      <NoteDialog
        open={open === "submit"}
        onOpenChange={(next) => !next && close()}
        method="submitExit"
        title={W.submitTitle}
        description={W.submitHint}
        confirmLabel={W.submit}
        label={W.submitNote}
        placeholder={review.length > 0 ? W.submitNoteHint : undefined}
        noteOptional={review.length === 0}
        needNote={W.warningsNeedNote}
        onConfirm={async (note) => {
          await attempt(() => db.submitExit({ id: exit.id, note }));
          toast.success(W.submitted);
          void invalidateBooks();
        }}
      >
        <WarningList warnings={review} slot="exit-note-warnings" />
      </NoteDialog>
      <NoteDialog
        open={open === "settle"}
        onOpenChange={(next) => !next && close()}
        method="settleExit"
        title={W.settleTitle}
        description={W.settleHint}
        confirmLabel={W.settle}
        label={W.submitNote}
        placeholder={review.length > 0 ? W.settleNoteHint : undefined}
        noteOptional={review.length === 0}
        needNote={W.warningsNeedNote}
        onConfirm={async (note) => {
          const result = (await attempt(() => db.settleExit({ id: exit.id, note }))) as SettleExitResult;
          toast.success(W.settled(result.supplementary));
          void invalidateBooks();
        }}
      >
        {/* The note answers these; behind the dialog the card's own list is out of reach. */}
        <WarningList warnings={review} slot="exit-note-warnings" />
      </NoteDialog>
      <NoteDialog
        open={open === "cancel"}
        onOpenChange={(next) => !next && close()}
        method="cancelExit"
        title={W.cancelTitle}
        description={W.cancelHint}
        confirmLabel={W.cancel}
        cancelLabel={W.keep}
        label={W.cancelNote}
        needNote={W.cancelNeedsReason}
        destructive
        onConfirm={async (note) => {
          await attempt(() => db.cancelExit({ id: exit.id, note }));
          toast.success(W.cancelled);
          void invalidateBooks();
        }}
      />
    </Card>
  );
}
