// The bill form: the supplier and dates, the purchase lines with their VAT, the
// withholding elections with their preview, and the notes. It saves a draft, issues it,
// and asks for an override note when the engine finds purchase differences; replacing
// a posted bill sends the corrected bill with the reversal's date and reason instead.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { useBookToday } from "@/page/book-today";
import {
  BillWithholdingEditor,
  billWithholdingProblem,
  codesQuery,
  saveBillWithholding,
  settingsQuery,
  storedElections,
  WHOLE_BILL,
  type BillFormLine,
  type BillWithholdingElection,
  type ElectionDraft,
  type WithholdingPreview,
  useAmountProblems,
} from "@/bill-withholding";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { useLeaveQuestion } from "@/page/leave-question";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import { Alert, AlertDescription, AlertTitle, Button, DocumentSums, buttonClass, Input, Textarea, DatePicker, useFarAheadCheck } from "@/kit";
import { formMessage, originalCode } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { core } from "@/wasm/core";
import { billInput, blankLine, draftTotals, firstReversalDay, isBlank, lineDraft, lineNet, type BillDraft, type LineDraft } from "./bill-rules";
import { LineEditor } from "./line-editor";
import type { Bill, PurchaseWarning } from "./records";
import { BillsCrumb, Labelled, Refusal, useBookMoney } from "./shared";
import { SupplierField } from "./supplier-field";

export const CONFIRMATION_REQUIRED = "PURCHASE_CONFIRMATION_REQUIRED";
export const SUPPLIER_MISSING = "Choose a supplier.";

export interface BillFormProps {
  /** A draft being edited, or the posted bill being replaced. */
  bill?: Bill;
  replacing?: boolean;
  contactId?: string;
  /** The draft's stored elections, by line position. */
  elections?: readonly BillWithholdingElection[];
  /** The bill being replaced withholds tax, which the new bill does not take over. */
  withheld?: boolean;
}

function counter() {
  let next = 0;
  return () => `k${++next}`;
}

function startingDraft(props: BillFormProps, today: string, newKey: () => string): BillDraft {
  const input = props.bill?.input;
  return {
    contactId: input?.contactId ?? props.contactId ?? null,
    issueDate: props.replacing ? today : (input?.issueDate ?? today),
    dueDate: input?.dueDate ?? "",
    supplierNumber: input?.supplierNumber ?? "",
    notes: input?.notes ?? "",
    lines: input?.lines.length ? input.lines.map((line) => lineDraft(newKey(), line)) : [blankLine(newKey())],
  };
}

export function BillForm(props: BillFormProps) {
  const frame = useFrame();
  const today = useBookToday();
  const navigate = useNavigate();
  const { money, locale } = useBookMoney();
  const { confirmDate, element: dateQuestion } = useFarAheadCheck(locale);
  const [keys] = useState(counter);
  const [draft, setDraft] = useState(() => startingDraft(props, today, keys));
  const [elections, setElections] = useState<ElectionDraft[]>(() =>
    (props.elections ?? []).map((each) => ({
      key: keys(),
      code: each.code,
      lineKey: each.lineIndex === null ? WHOLE_BILL : (draft.lines[each.lineIndex]?.key ?? WHOLE_BILL),
      amountOverride: each.amountOverride,
      note: each.note ?? "",
    })),
  );
  // What the form last held as saved: anything since is named to a window that asks for the books.
  const [saved, setSaved] = useState({ draft, elections });
  const [savedId, setSavedId] = useState<string | null>(props.replacing ? null : (props.bill?.id ?? null));
  const [hadElections, setHadElections] = useState(!!props.elections?.length);
  const [refusal, setRefusal] = useState<string | null>(null);
  const [supplierProblem, setSupplierProblem] = useState<string | null>(null);
  const amounts = useAmountProblems();
  const [warnings, setWarnings] = useState<PurchaseWarning[] | null>(null);
  const [overrideNote, setOverrideNote] = useState("");
  const [reason, setReason] = useState("");
  const [reversalDate, setReversalDate] = useState(() => (props.bill ? firstReversalDay(props.bill, today) : today));
  const [busy, setBusy] = useState(false);
  const withholdingOn = frame.offers("setBillWithholding");
  const codes = useQuery({ ...codesQuery, enabled: withholdingOn });
  const settings = useQuery({ ...settingsQuery, enabled: withholdingOn });

  const set = (change: Partial<BillDraft>) => setDraft((current) => ({ ...current, ...change }));
  // Every refusal of the form itself is shown at its field at once, and nothing is sent.
  const refusedHere = () => {
    const supplier = draft.contactId ? null : SUPPLIER_MISSING;
    setSupplierProblem(supplier);
    return supplier !== null || amounts.standing;
  };
  const formLines: BillFormLine[] = draft.lines.map((line: LineDraft) => ({ key: line.key, description: line.description, net: lineNet(line), taxClass: line.tax.split(":")[0]!, blank: isBlank(line) }));
  const totals = useMemo(() => draftTotals(draft.lines, core.saleTotals), [draft.lines]);
  // What the payment of the whole bill would withhold, worked by the engine on the lines as typed.
  const draftWithholding = codes.data && elections.length > 0 ? { lines: billInput(draft).lines, elections: storedElections(elections, formLines, codes.data) } : null;
  const preview = useQuery({
    queryKey: ["db", "previewDraftBillWithholding", draftWithholding],
    queryFn: async () => (await db.previewDraftBillWithholding(draftWithholding)) as WithholdingPreview,
    enabled: !!draftWithholding && frame.offers("previewDraftBillWithholding"),
    placeholderData: keepPreviousData,
    retry: false,
    meta: { inlineError: true },
  });

  // A draft saved once is updated afterwards, so a second try never makes a second bill.
  const saveDraft = async (): Promise<string> => {
    const input = billInput(draft);
    const bill = (savedId ? await db.updateDraftBill(savedId, input) : await db.createBill(input)) as Bill;
    setSavedId(bill.id);
    setSaved({ draft, elections });
    if (codes.data && (await saveBillWithholding(bill.id, { elections, lines: formLines, codes: codes.data, hadElections }))) setHadElections(elections.length > 0);
    return bill.id;
  };

  const run = async (work: () => Promise<Bill | string>, done: string) => {
    setRefusal(null);
    if (refusedHere()) return;
    setBusy(true);
    const problem = codes.data ? billWithholdingProblem(elections, formLines, codes.data) : null;
    if (problem) {
      setRefusal(problem);
      setBusy(false);
      return;
    }
    try {
      const result = await work();
      await invalidateBooks();
      toast.success(done);
      const id = typeof result === "string" ? result : result.id;
      leave.release();
      void navigate({ to: "/bills/$id" as never, params: { id } as never });
    } catch (error) {
      // The engine asks for the note in its own words; the generic wording would hide that.
      setRefusal(originalCode(error) === CONFIRMATION_REQUIRED ? (error as Error).message : formMessage(error));
      await invalidateBooks();
    } finally {
      setBusy(false);
    }
  };

  const issue = async () => {
    if (!(await confirmDate(draft.issueDate, today))) return;
    await run(async () => {
      const id = await saveDraft();
      try {
        return (await db.issueBill(id, overrideNote.trim() ? { overrideNote } : null)) as Bill;
      } catch (error) {
        if (originalCode(error) === CONFIRMATION_REQUIRED) setWarnings(((await db.billMatchWarnings(id)) ?? []) as PurchaseWarning[]);
        throw error;
      }
    }, "Bill issued");
  };
  const save = () => run(saveDraft, "Draft saved");
  const replace = () =>
    run(
      async () =>
        (await db.replaceBill(props.bill!.id, { input: billInput(draft), date: reversalDate, reason, ...(overrideNote.trim() ? { overrideNote } : {}) })) as Bill,
      "Bill replaced",
    );

  const title = props.replacing ? `Replace ${props.bill?.number}` : props.bill ? `Draft ${props.bill.number}` : "New bill";
  const unsaved = draft !== saved.draft || elections !== saved.elections;
  const leave = useLeaveQuestion(unsaved, { name: title });
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader
        title={title}
        breadcrumb={<BillsCrumb />}
      />
      <form
        noValidate
        aria-label={title}
        className="flex flex-col gap-5"
        onSubmit={(event) => {
          event.preventDefault();
          void (props.replacing ? replace() : issue());
        }}
      >
        {props.replacing && props.withheld && (
          <Alert variant="warning" data-slot="withholding-dropped">
            <AlertDescription>{`Withholding on ${props.bill?.number} won't carry over to the new bill.`}</AlertDescription>
          </Alert>
        )}
        <div className="grid gap-4 sm:grid-cols-2">
          <Labelled id="bill-supplier" label="Supplier" className="sm:col-span-2" error={supplierProblem}>
            <SupplierField
              id="bill-supplier"
              value={draft.contactId}
              onChange={(contactId) => {
                set({ contactId });
                if (contactId) setSupplierProblem(null);
              }}
              disabled={props.replacing}
              invalid={!!supplierProblem}
              describedBy={supplierProblem ? "bill-supplier-error" : undefined}
            />
          </Labelled>
          <Labelled id="bill-issue-date" label="Bill date">
            <DatePicker id="bill-issue-date" value={draft.issueDate} onValueChange={(next) => next && set({ issueDate: next })} />
          </Labelled>
          <Labelled id="bill-due-date" label="Due date">
            <DatePicker id="bill-due-date" value={draft.dueDate} onValueChange={(next) => next && set({ dueDate: next })} />
          </Labelled>
          <Labelled id="bill-supplier-number" label="Supplier's invoice number">
            <Input id="bill-supplier-number" maxLength={4096} value={draft.supplierNumber} onChange={(event) => set({ supplierNumber: event.target.value })} />
          </Labelled>
        </div>
        <LineEditor lines={draft.lines} onChange={(lines) => set({ lines })} money={money} newKey={keys} onAmountProblem={amounts.report} />
        {totals ? (
          <DocumentSums slot="bill-totals" netLabel="Before VAT" net={totals.net} vat={totals.vat} total={totals.total} money={money} />
        ) : (
          <p className="self-end text-sm text-muted-foreground">The VAT and total show once every line has a quantity and a price.</p>
        )}
        {withholdingOn && codes.data && settings.data && !props.replacing && (
          <section aria-label="Withholding tax" className="flex flex-col gap-2">
            <h2 className="font-medium">Withholding tax</h2>
            <BillWithholdingEditor codes={codes.data} settings={settings.data} lines={formLines} preview={preview.isError ? null : (preview.data ?? null)} elections={elections} onChange={setElections} money={money} newKey={keys} onAmountProblem={amounts.report} />
          </section>
        )}
        <Labelled id="bill-notes" label="Notes">
          <Textarea id="bill-notes" maxLength={4096} value={draft.notes} onChange={(event) => set({ notes: event.target.value })} />
        </Labelled>
        {props.replacing && (
          <div className="grid gap-4 sm:grid-cols-2">
            <Labelled id="bill-reversal-date" label="Reverse the old bill on">
              <DatePicker id="bill-reversal-date" value={reversalDate} min={props.bill?.input.issueDate} onValueChange={(next) => next && setReversalDate(next)} />
            </Labelled>
            <Labelled id="bill-reason" label="Why it is replaced">
              <Input id="bill-reason" maxLength={4096} value={reason} onChange={(event) => setReason(event.target.value)} />
            </Labelled>
          </div>
        )}
        {warnings && warnings.length > 0 && (
          <Alert variant="warning" data-slot="match-warnings">
            <AlertTitle>Differences from the purchase order</AlertTitle>
            <AlertDescription>
              <ul className="ml-4 list-disc">
                {warnings.map((warning) => (
                  <li key={`${warning.code}-${warning.line}`}>{`Line ${warning.line + 1}: ${warning.message} (expected ${warning.expected}, billed ${warning.actual})`}</li>
                ))}
              </ul>
            </AlertDescription>
          </Alert>
        )}
        {(warnings !== null || props.replacing) && (
          <Labelled id="bill-override-note" label="Override note">
            <Input id="bill-override-note" maxLength={4096} value={overrideNote} onChange={(event) => setOverrideNote(event.target.value)} />
          </Labelled>
        )}
        <Refusal message={refusal} />
        {dateQuestion}
        <div className="flex flex-wrap justify-end gap-2">
          <Link to={"/bills" as never} className={buttonClass("ghost")}>
            Cancel
          </Link>
          {!props.replacing && (
            <Button type="button" variant="outline" disabled={busy} onClick={() => void save()}>
              Save draft
            </Button>
          )}
          <Button type="submit" disabled={busy} aria-busy={busy || undefined}>
            {props.replacing ? "Replace bill" : "Issue bill"}
          </Button>
        </div>
      </form>
    </section>
  );
}
