// One case: who it is about, its matter and standing, the trail of steps with what the
// employee sees of each, and the actions its status allows (a step, the decision, the
// appeal decision, closing) beside the letter the employee may be given.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, NoteDialog, RetryAlert, Skeleton, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { saveQuietly } from "../me/me-files";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { AppealDecisionDialog, DecideDialog, StepDialog } from "./case-dialogs";
import { caseQuery } from "./case-reads";
import { isClosed, neverShownToEmployee, stepKindsFor } from "./case-rules";
import type { HrCase, HrCaseStep } from "./case-types";
import { CASE_WORDS as W } from "./case-words";
import { CaseStatusBadge } from "./case-status-badge";
import { StepBody } from "./step-body";

type Open = "step" | "decide" | "appeal" | "close" | null;

function StepItem({ step }: { step: HrCaseStep }) {
  const format = usePeopleFormat();
  const shown = step.employeeVisible && !neverShownToEmployee(step.kind);
  return (
    <li className="flex flex-col gap-1 py-3" data-slot="case-step">
      <span className="flex flex-wrap items-center gap-2">
        <span className="font-medium" data-slot="step-kind">
          {W.steps[step.kind]}
        </span>
        <span className="text-sm text-muted-foreground">{format.day(step.onDate)}</span>
        <Badge variant={shown ? "outline" : "secondary"}>{shown ? W.shownToEmployee : W.hiddenFromEmployee}</Badge>
      </span>
      <StepBody data={step.data} />
      {step.attachmentId && <span className="text-sm text-muted-foreground">{W.attachment}</span>}
    </li>
  );
}

export function CaseView({ caseId, name }: { caseId: string; name: (employeeId: string) => string }) {
  const format = usePeopleFormat();
  const read = useQuery(caseQuery(caseId));
  const [open, setOpen] = useState<Open>(null);
  const allowed = {
    step: useMethodsAllowed("addHrCaseStep"),
    decide: useMethodsAllowed("decideHrCase"),
    appeal: useMethodsAllowed("decideHrCaseAppeal"),
    close: useMethodsAllowed("closeHrCase"),
  };
  const letter = useMethodsGranted("caseLetterPdf");
  if (read.isPending) return <Skeleton className="h-64" />;
  if (read.isError) return <RetryAlert title={W.caseFailed} onRetry={() => void read.refetch()} error={read.error} />;
  const hrCase: HrCase = read.data;
  const closed = isClosed(hrCase.status);
  const close = () => setOpen(null);
  return (
    <Card data-slot="case">
      <CardHeader>
        <CardTitle className="flex flex-wrap items-center gap-2">
          <span>{name(hrCase.input.employeeId)}</span>
          <CaseStatusBadge status={hrCase.status} />
        </CardTitle>
        <CardDescription className="flex flex-wrap gap-x-3 gap-y-1">
          <span>
            {hrCase.input.category} · {W.kinds[hrCase.input.kind]}
          </span>
          <span>{W.openedOn(format.day(hrCase.input.openedOn))}</span>
          {hrCase.outcome && <span className="font-medium text-foreground">{W.outcomes[hrCase.outcome]}</span>}
          {hrCase.warningExpiresOn && <span>{W.expiresOn(format.day(hrCase.warningExpiresOn))}</span>}
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-wrap gap-2">
          {allowed.step && stepKindsFor(hrCase).length > 0 && <Button onClick={() => setOpen("step")}>{W.addStep}</Button>}
          {allowed.decide && !closed && (
            <Button variant="outline" onClick={() => setOpen("decide")}>
              {W.decide}
            </Button>
          )}
          {allowed.appeal && hrCase.status === "appealed" && (
            <Button variant="outline" onClick={() => setOpen("appeal")}>
              {W.decideAppeal}
            </Button>
          )}
          {letter && (
            <Button variant="outline" onClick={saveQuietly(() => db.caseLetterPdf(hrCase.id))}>
              {W.letterPdf}
            </Button>
          )}
          {allowed.close && !closed && (
            <Button variant="ghost" onClick={() => setOpen("close")}>
              {W.close}
            </Button>
          )}
        </div>
        <section aria-label={W.trail}>
          <h2 className="text-sm font-medium text-muted-foreground">{W.trail}</h2>
          {hrCase.steps.length === 0 ? (
            <p className="py-3 text-sm text-muted-foreground">{W.noSteps}</p>
          ) : (
            <ol className="flex flex-col divide-y">
              {hrCase.steps.map((step, index) => (
                <StepItem key={index} step={step} />
              ))}
            </ol>
          )}
        </section>
      </CardContent>
      {open === "step" && <StepDialog hrCase={hrCase} onClose={close} />}
      {open === "decide" && <DecideDialog hrCase={hrCase} onClose={close} />}
      {open === "appeal" && <AppealDecisionDialog hrCase={hrCase} onClose={close} />}
      <NoteDialog
        open={open === "close"}
        onOpenChange={(next) => !next && close()}
        method="closeHrCase"
        title={W.closeTitle}
        description={W.closeHint}
        confirmLabel={W.close}
        label={W.closeNote}
        noteOptional
        onConfirm={async (note) => {
          await attempt(() => db.closeHrCase({ id: hrCase.id, note }));
          toast.success(W.closed);
          void invalidateBooks();
        }}
      />
    </Card>
  );
}
