// The review of a captured bill: what was read beside the bill it becomes, every
// value open to correction, and the save that makes the draft bill. Nothing is sent
// while the form still lacks something; the engine's refusal stands under the form.
import { useRef, useState } from "react";
import { Button, Input, SwitchRow, DatePicker } from "@/kit";
import { useLeaveQuestion } from "@/page/leave-question";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { useAmountProblems } from "@/bill-withholding";
import { LineEditor } from "../line-editor";
import { Labelled, Refusal, useBookMoney } from "../shared";
import { SupplierField } from "../supplier-field";
import { formFromCapture, formProblems, type CaptureForm, type CapturedBill, type EtimsBill, type PurchaseDraft } from "./capture-rules";
import { saveCapturedBill } from "./capture-save";
import { ReadingsCard } from "./readings-card";

function counter() {
  let next = 0;
  return () => `c${++next}`;
}

// One call id per distinct draft: the same bill sent again finds its change, a
// corrected one is a new proposal.
function useCallIds(): (draft: PurchaseDraft) => string {
  const ids = useRef(new Map<string, string>());
  return (draft) => {
    const key = JSON.stringify(draft);
    let id = ids.current.get(key);
    if (!id) {
      id = `capture-${crypto.randomUUID()}`;
      ids.current.set(key, id);
    }
    return id;
  };
}

export interface CaptureReviewProps {
  bill: CapturedBill;
  passes: object[];
  etims: EtimsBill | null;
  fileName: string;
  onAgain: () => void;
  onSaved: (billId: string) => void;
}

export function CaptureReview({ bill, passes, etims, fileName, onAgain, onSaved }: CaptureReviewProps) {
  const { money } = useBookMoney();
  const [keys] = useState(counter);
  const [form, setForm] = useState<CaptureForm>(() => formFromCapture(bill, keys));
  const [problems, setProblems] = useState<string[]>([]);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [saved, setSaved] = useState(false);
  const amounts = useAmountProblems();
  const callIdFor = useCallIds();
  const set = (change: Partial<CaptureForm>) => setForm((current) => ({ ...current, ...change }));
  // A bill read from a photo is work not yet saved from the start.
  const leave = useLeaveQuestion(!saved, { name: "Captured bill" });

  const save = async () => {
    setRefusal(null);
    const missing = formProblems(form);
    setProblems(missing);
    if (missing.length > 0 || amounts.standing) return;
    setBusy(true);
    try {
      const billId = await saveCapturedBill({ passes, etims, form, callIdFor, onSupplierAdded: (contactId) => set({ contactId }) });
      setSaved(true);
      toast.success("Bill saved as a draft");
      leave.release();
      onSaved(billId);
    } catch (error) {
      setRefusal(formMessage(error));
    } finally {
      setBusy(false);
    }
  };

  const candidates = bill.supplierMatch === "must_ask" ? bill.supplierCandidates : [];
  return (
    <div className="flex flex-col gap-4">
      <ReadingsCard bill={bill} fileName={fileName} money={money} />
      <form
        noValidate
        aria-label="Captured bill"
        className="flex flex-col gap-5"
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <h2 className="text-lg font-semibold">The bill to save</h2>
        <div className="grid gap-4 sm:grid-cols-2">
          <Labelled id="capture-supplier" label="Supplier" className="sm:col-span-2">
            <SupplierField id="capture-supplier" value={form.contactId} onChange={(contactId) => set({ contactId })} />
            {candidates.length > 0 && (
              <div className="flex flex-wrap items-center gap-2 text-sm" aria-label="Similar suppliers" role="group">
                <span className="text-muted-foreground">Similar suppliers:</span>
                {candidates.map((candidate) => (
                  <Button key={candidate.contactId} type="button" size="xs" variant="outline" onClick={() => set({ contactId: candidate.contactId })}>
                    {candidate.name}
                  </Button>
                ))}
              </div>
            )}
          </Labelled>
          {!form.contactId && (
            <>
              <Labelled id="capture-new-supplier" label="New supplier's name">
                <Input id="capture-new-supplier" maxLength={200} value={form.supplierName} onChange={(event) => set({ supplierName: event.target.value })} />
              </Labelled>
              <Labelled id="capture-new-pin" label="New supplier's KRA PIN">
                <Input id="capture-new-pin" maxLength={20} value={form.supplierPin} onChange={(event) => set({ supplierPin: event.target.value })} />
              </Labelled>
            </>
          )}
          <Labelled id="capture-date" label="Bill date">
            <DatePicker id="capture-date" value={form.date} onValueChange={(next) => set({ date: next ?? "" })} />
          </Labelled>
          <Labelled id="capture-number" label="Supplier's invoice number">
            <Input id="capture-number" maxLength={4096} value={form.invoiceNumber} onChange={(event) => set({ invoiceNumber: event.target.value })} />
          </Labelled>
        </div>
        <SwitchRow label="Line prices include VAT" checked={form.pricesIncludeVat} onChange={(pricesIncludeVat) => set({ pricesIncludeVat })} />
        <LineEditor lines={form.lines} onChange={(lines) => set({ lines })} money={money} newKey={keys} withOverride={false} onAmountProblem={amounts.report} />
        {problems.length > 0 && (
          <ul className="ml-4 list-disc text-sm text-destructive" data-slot="capture-problems">
            {problems.map((problem) => (
              <li key={problem}>{problem}</li>
            ))}
          </ul>
        )}
        <Refusal message={refusal} />
        <div className="flex flex-wrap justify-end gap-2">
          <Button type="button" variant="ghost" disabled={busy} onClick={onAgain}>
            Read another file
          </Button>
          <Button type="submit" disabled={busy} aria-busy={busy || undefined}>
            {busy ? "Saving…" : "Save draft bill"}
          </Button>
        </div>
      </form>
    </div>
  );
}
