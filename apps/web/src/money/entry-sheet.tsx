// The details of one money entry: what it was, its category (changed with an undo),
// cancelling it (with an undo that records it again where that can be done), its
// receipts, and the eTIMS invoice behind an expense in a Kenyan book.
import { useQuery } from "@tanstack/react-query";
import { useRef, useState, type ChangeEvent, type ReactNode } from "react";
import {
  categoryOptions,
  friendlyName,
  groupedOptions,
  metaQuery,
  prepareReceipt,
  readRecent,
  ReceiptError,
  recentKey,
  type Account,
  type Direction,
} from "@/books";
import { db, methodServed } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import {
  Button,
  ComboboxPicker,
  DirectionAmount,
  FieldDescription,
  FieldError,
  formatDay,
  formatLongDate,
  Input,
  ResponsiveDialog,
  Spinner,
  useConfirm,
  useReadDefault,
  type MoneyFormatter,
} from "@/kit";
import { reportError, toast } from "@/notify/notify";
import { BillStillOpen, prepareRestore, undoEntry } from "./entry-actions";
import { normalizePin, pinProblem, PIN_MAX } from "@/packs/kra-pin";
import { categoryLabel, changeStanding, recordedBy, rowCategory, STANDING_TEXT, type HistoryRow } from "./money-rules";
import { AttachmentLink } from "./receipts";
import { AskAboutThis } from "@/page/ask-about";

const INVOICE_REF_MAX = 40;

export interface EntrySheetProps {
  row: HistoryRow | null;
  open: boolean;
  accounts: readonly Account[];
  byId: ReadonlyMap<string, Account>;
  money: MoneyFormatter;
  today: string;
  kenyan: boolean;
  offers: (method: string) => boolean;
  onClose: () => void;
}

export function EntrySheet(props: EntrySheetProps) {
  if (!props.row) return null;
  return <SheetBody {...props} row={props.row} />;
}

const fail = (error: unknown) => reportError(error, { source: "operation", operation: "save" });

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-2 border-t pt-4">
      <h3 className="text-sm font-semibold">{title}</h3>
      {children}
    </section>
  );
}

function SheetBody({ row, open, onClose: close, accounts, byId, money, today, kenyan, offers }: EntrySheetProps & { row: HistoryRow }) {
  const [busy, setBusy] = useState(false);
  const confirm = useConfirm();
  const label = categoryLabel(row, byId);
  const account = byId.get(row.moneyAccountId);
  const title = row.memo || label;
  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } catch (error) {
      fail(error);
    } finally {
      setBusy(false);
    }
  };

  const cancellable = row.reversible && row.source !== "opening" && offers("reverseEntry");
  const cancel = async () => {
    const fromStatement = row.source === "import" && !!row.statementLineId;
    const sure = await confirm.ask({
      title: "Cancel this entry?",
      description: `It comes out of your books and totals.${fromStatement ? " The statement line goes back to To review, so you can sort it again." : ""}`,
      confirmLabel: "Cancel entry",
      cancelLabel: "Go back",
      destructive: true,
    });
    if (!sure) return;
    setBusy(true);
    try {
      const restore = await prepareRestore(row, byId, { offers });
      await undoEntry(row, { offers });
      toast.info("Entry cancelled", restore ? { action: { label: "Undo", onClick: () => void restoreAgain(restore) } } : undefined);
      void invalidateBooks();
      close();
    } catch (error) {
      void invalidateBooks();
      if (error instanceof BillStillOpen) toast.warning(error.message, { description: error.reason, timeout: 0 });
      else fail(error);
    } finally {
      setBusy(false);
    }
  };

  const footer = (
    <>
      {cancellable && (
        <Button variant="destructive" disabled={busy} onClick={() => void cancel()}>
          Cancel this entry
        </Button>
      )}
      <AskAboutThis about={{ kind: "transaction", id: row.entryId }} name={title} size="default" />
      <Button variant="outline" disabled={busy} onClick={close}>
        Close
      </Button>
    </>
  );

  return (
    <ResponsiveDialog
      open={open}
      onOpenChange={(next) => !next && !busy && close()}
      dismissible={!busy}
      title={title}
      description={
        <span className="flex items-center gap-2">
          <DirectionAmount value={row.amount} format={(amount) => money(amount)} className="font-medium" />
          <span aria-hidden>·</span>
          <span>{formatDay(row.date, today, money.locale)}</span>
        </span>
      }
      footer={footer}
    >
      <div className="flex flex-col gap-4">
        <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-2 text-sm" data-slot="entry-facts">
          <dt className="text-muted-foreground">Date</dt>
          <dd>{formatLongDate(row.date, money.locale)}</dd>
          <dt className="text-muted-foreground">Account</dt>
          <dd>{account ? friendlyName(account.name) : "—"}</dd>
          <dt className="text-muted-foreground">Category</dt>
          <dd>{label}</dd>
          <dt className="text-muted-foreground">Recorded</dt>
          <dd>{recordedBy(row.source)}</dd>
        </dl>
        {offers("recategorize") && <ChangeCategory row={row} accounts={accounts} byId={byId} busy={busy} run={run} close={close} />}
        {offers("listAttachments") && <Receipts row={row} busy={busy} setBusy={setBusy} offers={offers} />}
        {kenyan && row.amount < 0 && rowCategory(row, byId)?.account?.type === "expense" && offers("listPurchaseEvidence") && offers("patchPurchaseEvidence") && (
          <EtimsDetails row={row} busy={busy} run={run} />
        )}
      </div>
      {confirm.element}
    </ResponsiveDialog>
  );
}

async function restoreAgain(restore: () => Promise<void>) {
  try {
    await restore();
  } catch (error) {
    fail(error);
  }
  void invalidateBooks();
}

interface PartProps {
  row: HistoryRow;
  busy: boolean;
  run: (work: () => Promise<void>) => Promise<void>;
}

function ChangeCategory({ row, accounts, byId, busy, run, close }: PartProps & { accounts: readonly Account[]; byId: ReadonlyMap<string, Account>; close: () => void }) {
  const direction: Direction = row.amount < 0 ? "out" : "in";
  const standing = changeStanding(row, byId);
  const current = rowCategory(row, byId)?.id ?? null;
  const [chosen, setChosen] = useState<string | null>(current);
  const recent = useQuery({ ...metaQuery(recentKey(direction)), enabled: standing === null });
  const stockServed = methodServed("stockTracked");
  const stock = useQuery({ queryKey: ["db", "stockTracked"], queryFn: async () => (await db.stockTracked()) === true, enabled: stockServed && standing === null });
  if (standing) {
    return (
      <Section title="Change category">
        <p className="text-sm text-muted-foreground">{STANDING_TEXT[standing]}</p>
      </Section>
    );
  }
  const options = categoryOptions(accounts, direction, { moneyAccountId: row.moneyAccountId, stockTracked: stock.data === true });
  const save = () =>
    run(async () => {
      if (!chosen || !current) return;
      const replaced = (await db.recategorize({ entryId: row.entryId, newAccountId: chosen })) as { id: string };
      const moved = options.find((option) => option.accountId === chosen)?.label ?? "";
      toast.info(`Moved to ${moved}`, {
        action: {
          label: "Undo",
          onClick: () =>
            void db
              .recategorize({ entryId: replaced.id, newAccountId: current })
              .catch(fail)
              .finally(() => void invalidateBooks()),
        },
      });
      void invalidateBooks();
      close();
    });
  return (
    <Section title="Change category">
      <ComboboxPicker
        aria-label="New category"
        options={groupedOptions(options, direction, readRecent(recent.data))}
        value={chosen}
        onValueChange={setChosen}
        placeholder="Choose a category"
        searchPlaceholder="Search categories"
        emptyText="No category matches. Try another word."
        disabled={busy}
      />
      <Button className="w-fit" variant="outline" disabled={busy || !chosen || chosen === current} onClick={() => void save()}>
        Change category
      </Button>
    </Section>
  );
}

interface AttachmentMeta {
  id: string;
  mime: string;
}

function Receipts({ row, busy, setBusy, offers }: { row: HistoryRow; busy: boolean; setBusy: (busy: boolean) => void; offers: (method: string) => boolean }) {
  const list = useQuery({ queryKey: ["db", "attachments", row.entryId], queryFn: async () => ((await db.listAttachments(row.entryId)) ?? []) as AttachmentMeta[] });
  const [adding, setAdding] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const camera = useRef<HTMLInputElement>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const canAdd = row.reversible && offers("addAttachment");
  const attach = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (!file) return;
    setProblem(null);
    setAdding(true);
    setBusy(true);
    try {
      const prepared = await prepareReceipt(file);
      if (prepared.previewUrl) URL.revokeObjectURL(prepared.previewUrl);
      await db.addAttachment({ entryId: row.entryId, mime: prepared.mime, bytes: prepared.bytes });
      void invalidateBooks();
    } catch (error) {
      if (error instanceof ReceiptError) setProblem(error.message);
      else fail(error);
    } finally {
      setAdding(false);
      setBusy(false);
    }
  };
  const files = list.data ?? [];
  return (
    <Section title="Receipts">
      {files.length > 0 && (
        <ul className="flex flex-wrap gap-2">
          {files.map((file, index) => (
            <li key={file.id}>
              <AttachmentLink id={file.id} label={`Open receipt ${index + 1}`} />
            </li>
          ))}
        </ul>
      )}
      {list.isPending && <Spinner />}
      {canAdd && (
        <>
          <input ref={camera} type="file" accept="image/*" capture="environment" className="sr-only" tabIndex={-1} aria-hidden onChange={(event) => void attach(event)} />
          <input ref={chooser} type="file" accept="image/*,application/pdf" className="sr-only" tabIndex={-1} aria-hidden onChange={(event) => void attach(event)} />
          <div className="flex flex-wrap gap-2">
            <Button variant="outline" size="sm" disabled={busy} aria-busy={adding || undefined} onClick={() => camera.current?.click()}>
              {adding && <Spinner decorative />}
              {adding ? "Adding photo…" : "Attach receipt"}
            </Button>
            {!adding && (
              <Button variant="ghost" size="sm" disabled={busy} onClick={() => chooser.current?.click()}>
                Choose a photo
              </Button>
            )}
          </div>
        </>
      )}
      {problem && <FieldError messages={[problem]} />}
    </Section>
  );
}

interface Evidence {
  entryId: string;
  invoiceRef?: string | null;
  supplierTaxId?: string | null;
  invoiceDate?: string | null;
}

function EtimsDetails({ row, busy, run }: PartProps) {
  const evidence = useQuery({ queryKey: ["db", "evidence"], queryFn: async () => ((await db.listPurchaseEvidence()) ?? []) as Evidence[] });
  const stored = evidence.data?.find((candidate) => candidate.entryId === row.entryId);
  const [shownRef, setInvoiceRef, holdRef, releaseRef] = useReadDefault(stored?.invoiceRef, "");
  const [shownPin, setPin, holdPin, releasePin] = useReadDefault(stored?.supplierTaxId, "");
  const problem = pinProblem(shownPin);
  const changed = shownRef !== (stored?.invoiceRef ?? "") || shownPin !== (stored?.supplierTaxId ?? "");
  const save = () =>
    run(async () => {
      const normalized = normalizePin(shownPin);
      await db.patchPurchaseEvidence(row.entryId, {
        invoiceRef: shownRef.trim() || null,
        supplierTaxId: normalized || null,
        ...(stored?.invoiceDate ? {} : { invoiceDate: row.date }),
      });
      releaseRef();
      releasePin();
      void invalidateBooks();
    });
  return (
    <Section title="eTIMS details">
      <FieldDescription>From 2026, KRA only allows expenses backed by an eTIMS invoice with your KRA PIN on it. Ask the seller for one and note it here.</FieldDescription>
      <label className="flex flex-col gap-1 text-sm">
        <span className="font-medium">eTIMS invoice number</span>
        <Input value={shownRef} maxLength={INVOICE_REF_MAX} placeholder="e.g. 0040123450000012345" disabled={!row.reversible || busy} onFocus={holdRef} onChange={(event) => setInvoiceRef(event.target.value)} />
      </label>
      <label className="flex flex-col gap-1 text-sm">
        <span className="font-medium">Supplier&apos;s KRA PIN</span>
        <Input
          value={shownPin}
          maxLength={PIN_MAX}
          placeholder="e.g. P051234567X"
          aria-invalid={problem ? true : undefined}
          disabled={!row.reversible || busy}
          onFocus={holdPin}
          onChange={(event) => setPin(event.target.value)}
        />
        {problem && <span className="text-destructive">{problem}</span>}
      </label>
      <Button className="w-fit" variant="outline" disabled={!changed || !!problem || !row.reversible || busy} onClick={() => void save()}>
        Save eTIMS details
      </Button>
    </Section>
  );
}
