// The employee's employment letters, newest first: asking HR for one (what it is for and,
// if they like, to whom), withdrawing a request HR has not decided, and the PDF of an
// issued letter. HR's reason shows under a declined request.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { AppFormDialog, Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, ConfirmDialog, EmptyState, RetryAlert, Skeleton, useAppForm, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { saveQuietly } from "./me-files";
import { myLettersQuery } from "./me-reads";
import { letterWaiting, letterWithdrawable } from "./me-rules";
import type { EmploymentLetter, LetterStatus } from "./me-types";
import { ME_WORDS as WORDS } from "./me-words";

const STATUS_BADGES = { requested: "warning", issued: "success", declined: "destructive", withdrawn: "secondary" } as const satisfies Record<LetterStatus, string>;

function AskLetterDialog({ onClose }: { onClose: () => void }) {
  const form = useAppForm({
    defaultValues: { addressee: "", purpose: "" },
    validators: {
      onSubmit: ({ value }: { value: { addressee: string; purpose: string } }) => (value.purpose.trim() ? undefined : { fields: { purpose: WORDS.purposeRequired } }),
    },
    onSubmit: async ({ value, formApi }) => {
      try {
        await db.requestEmploymentLetter({ addressee: value.addressee, purpose: value.purpose });
      } catch (error) {
        showRefusal(formApi, error, (message) => (message === WORDS.purposeRequired ? "purpose" : null));
        return;
      }
      toast.success(WORDS.letterAsked);
      void invalidateBooks();
      onClose();
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.askLetterTitle} submitLabel={WORDS.send} pendingLabel={WORDS.sending} onClose={onClose}>
        <form.AppField name="purpose">{(field) => <field.TextField label={WORDS.purpose} description={WORDS.purposeHint} maxLength={300} />}</form.AppField>
        <form.AppField name="addressee">{(field) => <field.TextField label={WORDS.addressee} description={WORDS.addresseeHint} optional maxLength={200} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}

function LetterRow({ letter, readOnly }: { letter: EmploymentLetter; readOnly: boolean }) {
  const format = usePeopleFormat();
  const canWithdraw = useMethodsAllowed("withdrawEmploymentLetter") && !readOnly && letterWithdrawable(letter);
  const canOpen = useMethodsAllowed("myEmploymentLetterPdf") && letter.status === "issued";
  const [withdrawing, setWithdrawing] = useState(false);
  const when = letter.issuedOn ? WORDS.issuedOn(format.day(letter.issuedOn)) : WORDS.askedOn(format.day(letter.requestedAt.slice(0, 10)));
  return (
    <li className="flex flex-col gap-2 py-3 sm:flex-row sm:items-center sm:justify-between" data-slot="my-letter" aria-label={letter.input.purpose}>
      <span className="flex min-w-0 flex-col gap-1">
        <span className="font-medium break-words">{letter.input.purpose}</span>
        <span className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
          <span>{letter.input.addressee.trim() || WORDS.toWhom}</span>
          <span>{when}</span>
          <Badge variant={STATUS_BADGES[letter.status]}>{WORDS.letterStatuses[letter.status]}</Badge>
        </span>
        {letter.status === "declined" && letter.note && <span className="text-sm">{letter.note}</span>}
      </span>
      <span className="flex gap-2 self-start sm:self-auto">
        {canOpen && (
          <Button size="sm" variant="outline" aria-label={WORDS.letterPdf(letter.input.purpose)} onClick={saveQuietly(() => db.myEmploymentLetterPdf(letter.id))}>
            {WORDS.pdf}
          </Button>
        )}
        {canWithdraw && (
          <Button size="sm" variant="ghost" onClick={() => setWithdrawing(true)}>
            {WORDS.withdraw}
          </Button>
        )}
      </span>
      <ConfirmDialog
        open={withdrawing}
        onOpenChange={setWithdrawing}
        title={WORDS.withdrawLetterTitle}
        description={WORDS.withdrawLetterHint}
        confirmLabel={WORDS.withdraw}
        cancelLabel={WORDS.keep}
        destructive
        onConfirm={async () => {
          await attempt(() => db.withdrawEmploymentLetter({ id: letter.id }));
          toast.success(WORDS.letterWithdrawn);
          void invalidateBooks();
        }}
      />
    </li>
  );
}

export function MyLettersCard({ readOnly }: { readOnly: boolean }) {
  const letters = useQuery(myLettersQuery);
  const canAsk = useMethodsAllowed("requestEmploymentLetter") && !readOnly;
  const [asking, setAsking] = useState(false);
  let body;
  if (letters.isPending) body = <Skeleton className="h-20" />;
  else if (letters.isError) body = <RetryAlert title={WORDS.lettersFailed} onRetry={() => void letters.refetch()} error={letters.error} />;
  else if (letters.data.length === 0) body = <EmptyState size="sm" title={WORDS.noLetters} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.letters}>
        {letters.data.map((letter) => (
          <LetterRow key={letter.id} letter={letter} readOnly={readOnly} />
        ))}
      </ul>
    );
  // One request at a time: the engine refuses a second while one waits.
  const waiting = letterWaiting(letters.data ?? []);
  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.letters}</CardTitle>
        <CardDescription>{WORDS.lettersHint}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {body}
        {canAsk && !waiting && letters.isSuccess && (
          <Button className="w-full sm:w-auto sm:self-start" onClick={() => setAsking(true)}>
            {WORDS.askLetter}
          </Button>
        )}
      </CardContent>
      {asking && <AskLetterDialog onClose={() => setAsking(false)} />}
    </Card>
  );
}
