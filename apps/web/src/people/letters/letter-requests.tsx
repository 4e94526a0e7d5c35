// The letters confirming employment that people asked for, newest first: HR issues one,
// with an optional note, or declines it with a reason, and opens an issued one as a PDF.
// Nothing shows to a viewer who may not read them.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { Badge, Button, Card, CardContent, CardHeader, CardTitle, EmptyState, NoteDialog, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { attachmentBlob, attachmentBytes } from "@/files/attachment-view";
import { downloadFile } from "@/files/save";
import { toast } from "@/notify/notify";
import type { HrFile } from "../contracts/contract-types";
import { usePeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { attempt } from "../people-write";
import { letterRequestsQuery } from "./letter-reads";
import type { EmploymentLetter, LetterStatus } from "./letter-types";
import { LETTER_WORDS as WORDS } from "./letter-words";

const STATUS_BADGES = { requested: "warning", issued: "success", declined: "secondary", withdrawn: "outline" } as const satisfies Record<LetterStatus, string>;

type Deciding = { letter: EmploymentLetter; name: string; issue: boolean };

async function openLetterPdf(letter: EmploymentLetter): Promise<void> {
  const file = (await attempt(() => db.employmentLetterPdf(letter.id))) as HrFile;
  downloadFile(attachmentBlob(attachmentBytes(file.bytes)).blob, file.name);
}

export function LetterRequests({ waitingOnly }: { waitingOnly: boolean }) {
  const allowed = useMethodsAllowed("employmentLetterRequests");
  const letters = useQuery({ ...letterRequestsQuery(waitingOnly), enabled: allowed });
  const people = useQuery({ ...directoryQuery("all", ""), enabled: allowed });
  const [deciding, setDeciding] = useState<Deciding | null>(null);
  if (!allowed) return null;
  const nameOf = (id: string) => people.data?.find((person) => person.id === id)?.name ?? WORDS.someone;
  const decide = async (note: string) => {
    if (!deciding) return;
    const { letter, name, issue } = deciding;
    const action = note ? { id: letter.id, note } : { id: letter.id };
    await attempt(() => (issue ? db.issueEmploymentLetter(action) : db.declineEmploymentLetter(action)));
    toast.success(issue ? WORDS.issued(name) : WORDS.declined(name));
    void invalidateBooks();
  };
  let body;
  if (letters.isPending) body = <Skeleton className="h-24" />;
  else if (letters.isError) body = <RetryAlert title={WORDS.loadFailed} onRetry={() => void letters.refetch()} error={letters.error} />;
  else if (letters.data.length === 0) body = <EmptyState size="sm" title={waitingOnly ? WORDS.none : WORDS.noneAll} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.title}>
        {letters.data.map((letter) => (
          <LetterRow key={letter.id} letter={letter} name={nameOf(letter.employeeId)} onDecide={setDeciding} />
        ))}
      </ul>
    );
  const name = deciding?.name ?? "";
  return (
    <Card role="region" aria-label={WORDS.title}>
      <CardHeader>
        <CardTitle>{WORDS.title}</CardTitle>
        <p className="text-sm text-muted-foreground">{WORDS.intro}</p>
      </CardHeader>
      <CardContent>{body}</CardContent>
      <NoteDialog
        open={deciding?.issue === true}
        onOpenChange={(open) => !open && setDeciding(null)}
        method="issueEmploymentLetter"
        title={WORDS.issueTitle(name)}
        description={WORDS.issueHint}
        label={WORDS.note}
        noteOptional
        confirmLabel={WORDS.issue}
        onConfirm={(note) => decide(note)}
      />
      <NoteDialog
        open={deciding?.issue === false}
        onOpenChange={(open) => !open && setDeciding(null)}
        method="declineEmploymentLetter"
        title={WORDS.declineTitle(name)}
        description={WORDS.declineHint}
        label={WORDS.reason}
        needNote={WORDS.reasonNeeded}
        confirmLabel={WORDS.decline}
        onConfirm={(note) => decide(note)}
      />
    </Card>
  );
}

function LetterRow({ letter, name, onDecide }: { letter: EmploymentLetter; name: string; onDecide: (deciding: Deciding) => void }) {
  const format = usePeopleFormat();
  const canIssue = useMethodsAllowed("issueEmploymentLetter");
  const canDecline = useMethodsAllowed("declineEmploymentLetter");
  const canPrint = useMethodsAllowed("employmentLetterPdf");
  const { addressee, purpose } = letter.input;
  const waiting = letter.status === "requested";
  const decided = (letter.status === "issued" || letter.status === "declined") && letter.decidedAt ? WORDS.decided(letter.status, format.day(letter.decidedAt.slice(0, 10)), letter.decidedBy) : null;
  return (
    <li className="flex flex-col gap-1 py-3 text-sm" data-slot="letter-request">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <Link to="/people/$id" params={{ id: letter.employeeId }} className="font-medium underline-offset-2 hover:underline">
          {name}
        </Link>
        <span className="flex items-center gap-2 text-muted-foreground">
          <span>{WORDS.asked(format.day(letter.requestedAt.slice(0, 10)))}</span>
          <Badge variant={STATUS_BADGES[letter.status]}>{WORDS.statuses[letter.status]}</Badge>
        </span>
      </div>
      <p className="break-words">{WORDS.purpose(purpose)}</p>
      <p className="break-words text-muted-foreground">{addressee ? WORDS.to(addressee) : WORDS.toAnyone}</p>
      {decided && <p className="text-muted-foreground">{decided}</p>}
      {letter.note && <p className="break-words text-muted-foreground">{WORDS.quoted(letter.note)}</p>}
      {((waiting && (canIssue || canDecline)) || (letter.status === "issued" && canPrint)) && (
        <span className="mt-1 flex flex-wrap gap-2">
          {waiting && canIssue && (
            <Button size="sm" onClick={() => onDecide({ letter, name, issue: true })}>
              {WORDS.issue}
            </Button>
          )}
          {waiting && canDecline && (
            <Button size="sm" variant="outline" onClick={() => onDecide({ letter, name, issue: false })}>
              {WORDS.decline}
            </Button>
          )}
          {letter.status === "issued" && canPrint && (
            <Button size="sm" variant="outline" aria-label={`${WORDS.openPdf}, ${name}`} onClick={() => void openLetterPdf(letter).catch(() => undefined)}>
              {WORDS.openPdf}
            </Button>
          )}
        </span>
      )}
    </li>
  );
}
