// The invoice's fiscal credit notes and its documents KRA rejected, on its eTIMS card.
// A credit note KRA signed that the books could not record (a locked period, a changed
// chart) keeps KRA's signature and is marked not in the books, to be recorded later on
// a date the person chooses; a document KRA rejected can be removed from the queue.
import { useId, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Button, DatePicker, Input, type MoneyFormatter } from "@/kit";
import { toast } from "@/notify/notify";
import { ActionDialog, DialogField } from "./action-dialog";
import type { OutboxDoc } from "./fiscal-card";

const CREDIT_STATE_WORDS: Record<string, string> = {
  pending_etims: "Waiting to be sent to KRA",
  PENDING: "Sent to KRA, waiting for its answer",
  SUBMITTED: "Sent to KRA, waiting for its answer",
  COMPLETED: "Signed by KRA",
  FAILED: "KRA rejected it",
};

export const NOT_IN_BOOKS = "KRA signed it, but it is not in your books yet";

type Opened = { kind: "record"; doc: OutboxDoc } | { kind: "remove"; doc: OutboxDoc };

export function FiscalDocuments({ docs, money, formatDate, onChanged }: { docs: readonly OutboxDoc[]; money: MoneyFormatter; formatDate: (date: string) => string; onChanged: () => void }) {
  const [opened, setOpened] = useState<Opened | null>(null);
  const credits = docs.filter((doc) => doc.kind === "credit_note");
  const rejectedSale = docs.find((doc) => doc.kind === "sale" && doc.state === "FAILED");
  if (credits.length === 0 && !rejectedSale) return null;
  const close = () => {
    setOpened(null);
    onChanged();
  };
  return (
    <>
      {credits.length > 0 && (
        <ul className="flex flex-col divide-y" aria-label="Credit notes sent to KRA">
          {credits.map((doc) => {
            const unbooked = doc.state === "COMPLETED" && doc.errorCode === "unposted";
            const date = typeof doc.payload.date === "string" ? doc.payload.date : doc.createdAt.slice(0, 10);
            return (
              <li key={doc.id} className="flex flex-wrap items-center justify-between gap-2 py-2" data-slot="etims-credit-note">
                <span className="flex flex-col">
                  <span>
                    {`Credit note ${money.exact(doc.total)} · ${formatDate(date)} · ${CREDIT_STATE_WORDS[doc.state] ?? doc.state}`}
                    {doc.signed?.invoiceNumber ? ` · ${doc.signed.invoiceNumber}` : ""}
                  </span>
                  {unbooked && <span className="text-warning-foreground">{`${NOT_IN_BOOKS}${doc.error ? `: ${doc.error}` : ""}`}</span>}
                  {doc.state === "FAILED" && doc.error && <span className="text-muted-foreground">{doc.error}</span>}
                </span>
                <span className="flex gap-2">
                  {unbooked && (
                    <Button size="sm" onClick={() => setOpened({ kind: "record", doc })}>
                      Record in the books
                    </Button>
                  )}
                  {doc.state === "FAILED" && (
                    <Button variant="outline" size="sm" onClick={() => setOpened({ kind: "remove", doc })}>
                      Remove
                    </Button>
                  )}
                </span>
              </li>
            );
          })}
        </ul>
      )}
      {rejectedSale && (
        <div className="flex flex-wrap items-center justify-between gap-2" data-slot="etims-rejected-sale">
          <span className="text-muted-foreground">{"Or remove the sale KRA rejected: the invoice can then be corrected, voided or sent afresh."}</span>
          <Button variant="outline" size="sm" onClick={() => setOpened({ kind: "remove", doc: rejectedSale })}>
            Remove
          </Button>
        </div>
      )}
      {opened?.kind === "record" && <RecordCreditDialog doc={opened.doc} money={money} onClose={close} />}
      {opened?.kind === "remove" && <RemoveDocDialog doc={opened.doc} onClose={close} />}
    </>
  );
}

function RecordCreditDialog({ doc, money, onClose }: { doc: OutboxDoc; money: MoneyFormatter; onClose: () => void }) {
  const id = useId();
  const [date, setDate] = useState("");
  const [note, setNote] = useState("");
  const confirm = async () => {
    await db.etimsPostCreditNote(doc.id, date || null, note.trim() || null);
    toast.success("Credit note recorded in your books");
    void invalidateBooks();
  };
  return (
    <ActionDialog
      title="Record this credit note in your books?"
      description={`KRA signed this credit note for ${money.exact(doc.total)}, but your books could not record it then${doc.error ? `: ${doc.error}` : ""}. Choose the date to record it on.`}
      confirmLabel="Record in the books"
      pendingLabel="Recording…"
      onConfirm={confirm}
      onClose={onClose}
    >
      <DialogField label="Date" htmlFor={`${id}-date`} hint="Leave it empty to record it on its own date, or the first day after the books' lock date.">
        <DatePicker id={`${id}-date`} value={date} onValueChange={(next) => setDate(next ?? "")} />
      </DialogField>
      <DialogField label="Note" htmlFor={`${id}-note`}>
        <Input id={`${id}-note`} value={note} onChange={(event) => setNote(event.target.value)} />
      </DialogField>
    </ActionDialog>
  );
}

function RemoveDocDialog({ doc, onClose }: { doc: OutboxDoc; onClose: () => void }) {
  const sale = doc.kind === "sale";
  const confirm = async () => {
    await db.etimsDiscardDoc(doc.id);
    toast.success("Removed from the eTIMS queue");
    void invalidateBooks();
  };
  return (
    <ActionDialog
      title={sale ? "Remove the sale KRA rejected?" : "Remove the credit note KRA rejected?"}
      description={
        sale
          ? "KRA never signed it. Once it is removed the invoice can be corrected, voided or sent to KRA afresh."
          : "KRA never signed it, so nothing of it is in your books. Once it is removed, a new credit note can be sent in its place."
      }
      confirmLabel="Remove"
      pendingLabel="Removing…"
      destructive
      onConfirm={confirm}
      onClose={onClose}
    >
      {null}
    </ActionDialog>
  );
}
