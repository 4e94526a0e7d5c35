// The candidate's offer: what it says (its pay for those who see pay), where it stands, and
// the steps that carry it from a draft to a hire: write or change it, mark it sent, record
// the answer, the offer letter as a PDF, and hiring once it was accepted.
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { Badge, Button, Card, CardAction, CardContent, CardHeader, CardTitle, EmptyState, GatedConfirmDialog, NoteDialog, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import type { PeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { OfferDialog } from "./offer-dialog";
import { saveFileOf } from "./recruitment-files";
import { candidateActions, openingActions } from "./recruitment-rules";
import type { Candidate, HireCandidateResult, JobOffer, JobOpening, OfferStatus } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";
import { useSeesPay, useSetsPay } from "./sees-pay";

const OFFER_BADGE = { draft: "outline", sent: "warning", accepted: "success", declined: "secondary", withdrawn: "secondary" } as const satisfies Record<OfferStatus, string>;

type Open = "write" | "send" | "accepted" | "declined" | "hire" | null;

function offerFacts(offer: JobOffer, format: PeopleFormat): [string, string][] {
  const F = W.offerFacts;
  const facts: [string, string | null][] = [
    [F.kind, W.employmentTypes[offer.contractKind]],
    [F.start, format.day(offer.startDate)],
    [F.end, offer.endDate && format.day(offer.endDate)],
    [F.pay, offer.salary === null ? null : W.monthly(format.money(offer.salary))],
    [F.probation, offer.probationMonths ? W.months(offer.probationMonths) : null],
    [F.notice, offer.noticeDays ? W.days(offer.noticeDays) : null],
    [F.respondBy, offer.respondBy && format.day(offer.respondBy)],
    [F.sentOn, offer.sentOn && format.day(offer.sentOn)],
    [F.respondedOn, offer.respondedOn && format.day(offer.respondedOn)],
  ];
  return facts.filter((fact): fact is [string, string] => !!fact[1]);
}

export function OfferCard({ candidate, opening, format }: { candidate: Candidate; opening: JobOpening | undefined; format: PeopleFormat }) {
  const navigate = useNavigate();
  const seesPay = useSeesPay();
  const setsPay = useSetsPay();
  const [open, setOpen] = useState<Open>(null);
  const allowed = {
    write: useMethodsAllowed("saveJobOffer") && seesPay,
    send: useMethodsAllowed("sendJobOffer"),
    answer: useMethodsAllowed("recordOfferResponse"),
    letter: useMethodsGranted("offerLetterPdf") && seesPay,
    hire: useMethodsAllowed("hireCandidate"),
  };
  const may = candidateActions(candidate);
  const hireOpen = opening ? openingActions(opening).hire : false;
  const { offer } = candidate;
  const name = candidate.input.name;
  const close = () => setOpen(null);
  const told = async (write: () => Promise<unknown>, message: string) => {
    await attempt(write);
    toast.success(message);
    void invalidateBooks();
  };
  const hire = async () => {
    const result = (await attempt(() => db.hireCandidate({ candidateId: candidate.id }))) as HireCandidateResult;
    // What the new record still lacks (statutory numbers, say) goes with the news, not as a toast each.
    const lacking = result.warnings.map((warning) => warning.text).join(" · ");
    toast.success(W.hired(name), lacking ? { description: lacking } : undefined);
    void invalidateBooks();
    void navigate({ to: "/people/$id", params: { id: result.employeeId } });
  };
  const writeButton = allowed.write && may.writeOffer && (
    <Button size="sm" variant={offer ? "outline" : "default"} onClick={() => setOpen("write")}>
      {offer ? W.changeOffer : W.writeOffer}
    </Button>
  );
  return (
    <Card size="sm" role="region" aria-label={W.offer}>
      <CardHeader>
        <CardTitle className="flex flex-wrap items-center gap-2">
          <span>{W.offer}</span>
          {offer && <Badge variant={OFFER_BADGE[offer.status]}>{W.offerStatus[offer.status]}</Badge>}
        </CardTitle>
        {offer && allowed.letter && (
          <CardAction>
            <Button size="sm" variant="ghost" aria-label={W.letterPdf(name)} onClick={saveFileOf(() => db.offerLetterPdf(candidate.id))}>
              {W.letter}
            </Button>
          </CardAction>
        )}
      </CardHeader>
      <CardContent className="flex flex-col gap-3 text-sm">
        {offer ? (
          <>
            <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1">
              {offerFacts(offer, format).map(([label, value]) => (
                <div key={label} className="contents">
                  <dt className="text-muted-foreground">{label}</dt>
                  <dd>{value}</dd>
                </div>
              ))}
            </dl>
            {offer.terms && <p className="whitespace-pre-wrap">{offer.terms}</p>}
          </>
        ) : (
          <EmptyState size="sm" title={W.noOffer} description={may.writeOffer && !seesPay ? W.offerNeedsPay : W.noOfferHint} />
        )}
        <div className="flex flex-wrap gap-2">
          {allowed.hire && may.hire && hireOpen && <Button size="sm" onClick={() => setOpen("hire")}>{W.hire}</Button>}
          {allowed.send && may.send && <Button size="sm" onClick={() => setOpen("send")}>{W.send}</Button>}
          {allowed.answer && may.answer && (
            <>
              <Button size="sm" onClick={() => setOpen("accepted")}>
                {W.recordAccepted}
              </Button>
              <Button size="sm" variant="outline" onClick={() => setOpen("declined")}>
                {W.recordDeclined}
              </Button>
            </>
          )}
          {writeButton}
        </div>
      </CardContent>
      {open === "write" && <OfferDialog candidate={candidate} opening={opening} format={format} onClose={close} />}
      <GatedConfirmDialog
        open={open === "send"}
        onOpenChange={(next) => !next && close()}
        method="sendJobOffer"
        title={W.sendTitle(name)}
        description={W.sendHint}
        confirmLabel={W.send}
        onConfirm={() => told(() => db.sendJobOffer(candidate.id), W.sent)}
      />
      {(["accepted", "declined"] as const).map((answer) => (
        <NoteDialog
          key={answer}
          open={open === answer}
          onOpenChange={(next) => !next && close()}
          method="recordOfferResponse"
          title={answer === "accepted" ? W.acceptedTitle(name) : W.declinedTitle(name)}
          description={answer === "accepted" ? W.acceptedHint : W.declinedHint}
          label={W.answerNote}
          noteOptional
          destructive={answer === "declined"}
          confirmLabel={answer === "accepted" ? W.recordAccepted : W.recordDeclined}
          onConfirm={(note) => told(() => db.recordOfferResponse({ candidateId: candidate.id, accepted: answer === "accepted", note }), W.answerRecorded)}
        />
      ))}
      <GatedConfirmDialog
        open={open === "hire"}
        onOpenChange={(next) => !next && close()}
        method="hireCandidate"
        title={W.hireTitle(name)}
        description={opening ? W.hireHint(opening.input.title) : undefined}
        confirmLabel={W.hire}
        onConfirm={hire}
      >
        {!setsPay && <p className="text-sm text-muted-foreground">{W.hireNoPay}</p>}
      </GatedConfirmDialog>
    </Card>
  );
}
