// What a change's card tells beyond its lines and amounts: how the request was
// read, the files it makes (each open to review before anything is approved),
// what no undo takes back, values that came from outside the books, automatic
// changes not looked at yet and whether an approver must agree; once applied,
// its receipt: the documents as they now stand, the entries posted, the
// balances after and what goes on after it, such as signing with KRA.
import { useState, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { accountsQuery } from "@/books/book-reads";
import { friendlyName } from "@/books/record/categories";
import { db } from "@/engine/client";
import { statusWord } from "@/page/status-words";
import { Badge, Button, FieldError, ResponsiveDialog, Spinner, type MoneyFormatter } from "@/kit";
import { saveFile } from "@/files/save";
import { engineSentence } from "@/notify/engine-sentence";
import { useFrame } from "@/page/frame-context";
import { canDecide, untrustedValues, type ChangeRecord, type FilePreview } from "./change-record";

const TAINT_WORDS: Readonly<Record<string, string>> = {
  statement: "a bank or M-PESA statement",
  attachment: "an attachment",
  import: "imported records",
  foreign_author: "records someone else wrote",
};

const DOCUMENT_WORDS: Readonly<Record<string, string>> = {
  invoice: "Invoice",
  quote: "Quote",
  bill: "Bill",
  purchase_order: "Purchase order",
};

const AFTER_EFFECT_WORDS: Readonly<Record<string, string>> = {
  awaiting_device: "Waiting for this computer's eTIMS device",
  signed: "Signed by KRA",
  queued: "Waiting to be sent to KRA",
  failed: "KRA did not sign it",
};

// A proposed value's field as a person would name it.
const FIELD_WORDS: Readonly<Record<string, string>> = {
  amount: "Amount",
  unitPrice: "Unit price",
  unitCost: "Unit cost",
  cost: "Cost",
  residual: "Residual value",
  proceeds: "Proceeds",
  accountId: "Account",
  moneyAccountId: "Money account",
  fundingAccount: "Funding account",
  proceedsAccount: "Proceeds account",
  paidFromAccountId: "Paid from",
  contactId: "Customer or supplier",
};

function fieldOf(path: string): string {
  if (path.startsWith("preview.filePreviews")) return "File total";
  if (path.startsWith("preview.lines")) return "What it will do";
  const last = /([A-Za-z_]+)(?:\[\d+\])?$/.exec(path)?.[1] ?? path;
  return FIELD_WORDS[last] ?? last;
}

function Part({ label, children, tone }: { label: string; children: ReactNode; tone?: "warn" }) {
  return (
    <section aria-label={label} className="flex flex-col gap-1">
      <h4 className={tone === "warn" ? "font-medium text-amber-800 dark:text-amber-300" : "font-medium"}>{label}</h4>
      {children}
    </section>
  );
}

function Texts({ items }: { items: readonly string[] }) {
  return (
    <ul className="list-disc pl-5">
      {items.map((text, index) => (
        <li key={index}>{text}</li>
      ))}
    </ul>
  );
}

interface ChangeFile {
  csv?: unknown;
  filename?: unknown;
  warnings?: unknown;
}

function warningTexts(file: ChangeFile): string[] {
  if (!Array.isArray(file.warnings)) return [];
  return file.warnings.map((warning) => (typeof warning === "string" ? warning : String((warning as { message?: unknown } | null)?.message ?? ""))).filter((text) => text !== "");
}

const PREVIEW_ROWS = 12;

/** The exact file a step makes, as the engine computed it for this preview or produced it. */
function FileReview({ change, file, total, onClose }: { change: ChangeRecord; file: FilePreview; total: string; onClose: () => void }) {
  const read = useQuery({
    queryKey: ["db", "aiChangeFile", change.id, change.previewHash, file.step],
    queryFn: async () => (await db.aiChangeFile(change.id, change.previewHash, file.step)) as ChangeFile | null,
    meta: { inlineError: true },
  });
  const text = typeof read.data?.csv === "string" ? read.data.csv : null;
  const rows = text === null ? [] : text.replace(/^\uFEFF/, "").split(/\r?\n/).filter((row) => row !== "");
  const warnings = read.data ? warningTexts(read.data) : [];
  const name = typeof read.data?.filename === "string" && read.data.filename !== "" ? read.data.filename : `${file.title}.csv`;
  const download = () => {
    if (text !== null) void saveFile(new Blob([text], { type: "text/csv;charset=utf-8" }), name, "csv");
  };
  let body;
  if (read.isPending) body = <Spinner />;
  else if (read.error) body = <FieldError messages={[engineSentence(read.error)]} />;
  else if (text === null) body = <p>This step left no file.</p>;
  else
    body = (
      <div className="flex flex-col gap-3">
        <pre aria-label="File contents" className="max-h-72 overflow-auto rounded-md bg-muted p-3 text-xs">
          {rows.slice(0, PREVIEW_ROWS).join("\n")}
        </pre>
        {rows.length > PREVIEW_ROWS && <p className="text-sm text-muted-foreground">and {rows.length - PREVIEW_ROWS} more lines in the file.</p>}
        {warnings.length > 0 && (
          <Part label="Layout warnings" tone="warn">
            <Texts items={warnings} />
          </Part>
        )}
      </div>
    );
  return (
    <ResponsiveDialog
      open
      onOpenChange={(next) => !next && onClose()}
      title={file.title}
      description={`${file.rowCount} ${file.rowCount === 1 ? "row" : "rows"} · ${total}`}
      desktopClassName="sm:max-w-2xl"
      footer={
        <>
          {text !== null && (
            <Button variant="outline" onClick={download}>
              Download
            </Button>
          )}
          <Button onClick={onClose}>Close</Button>
        </>
      }
    >
      {body}
    </ResponsiveDialog>
  );
}

// The engine's display of a total is written for the assistant to read; the person reads
// it as every other screen writes the book's money.
function Files({ change, money }: { change: ChangeRecord; money: MoneyFormatter | null }) {
  const frame = useFrame();
  const [open, setOpen] = useState<FilePreview | null>(null);
  const files = change.preview.filePreviews ?? [];
  if (files.length === 0) return null;
  const reviewable = frame.offers("aiChangeFile") && (canDecide(change) || change.status === "applied");
  const totalOf = (file: FilePreview) => (money ? money.exact(file.total.value_minor) : file.total.display);
  return (
    <Part label="Files it makes">
      <ul className="flex flex-col gap-1.5">
        {files.map((file) => (
          <li key={file.step} className="flex flex-wrap items-center gap-2">
            <span className="font-medium">{file.title}</span>
            <span className="text-muted-foreground">
              {file.rowCount} {file.rowCount === 1 ? "row" : "rows"} · <span className="tabular-nums">{totalOf(file)}</span>
            </span>
            {file.hasWarnings && <Badge variant="warning">Has warnings</Badge>}
            {reviewable && (
              <Button size="xs" variant="outline" onClick={() => setOpen(file)}>
                Review file
              </Button>
            )}
          </li>
        ))}
      </ul>
      {open && <FileReview change={change} file={open} total={totalOf(open)} onClose={() => setOpen(null)} />}
    </Part>
  );
}

/** The automatic changes the person has not looked at, by their titles. */
function Unreviewed({ ids }: { ids: readonly string[] }) {
  const titles = useQuery({
    queryKey: ["db", "aiChangeGet", "titles", ...ids],
    queryFn: async () =>
      Promise.all(
        ids.map(async (id) => {
          const record = (await db.aiChangeGet(id).catch(() => null)) as ChangeRecord | null;
          return record?.request.title?.trim() || record?.preview.title?.trim() || id;
        }),
      ),
    meta: { inlineError: true },
  });
  return (
    <Part label="Automatic changes you haven't reviewed" tone="warn">
      <Texts items={titles.data ?? ids} />
    </Part>
  );
}

/** What deserves a look before the person decides, beyond the lines and the amounts. */
export function PreviewDetails({ change, money }: { change: ChangeRecord; money: MoneyFormatter | null }) {
  const { interpretation = [], irreversible = [], tainted = false, taintSources = [], unreviewed = [], approvalRequired = false } = change.preview;
  const deciding = canDecide(change);
  const isUndo = change.undoOf.length > 0;
  const untrusted = untrustedValues(change);
  const bySource = new Map<string, string[]>();
  for (const value of untrusted) {
    const fields = bySource.get(value.source) ?? [];
    const field = fieldOf(value.path);
    if (!fields.includes(field)) fields.push(field);
    bySource.set(value.source, fields);
  }
  const outside = taintSources.map((source) => TAINT_WORDS[source] ?? source);
  return (
    <>
      {interpretation.length > 0 && (
        <Part label="How the request was read">
          <Texts items={interpretation} />
        </Part>
      )}
      <Files change={change} money={money} />
      {irreversible.length > 0 && (isUndo || deciding) && (
        <Part label={isUndo ? "Not undone" : "Can't be undone"} tone="warn">
          <Texts items={irreversible} />
        </Part>
      )}
      {deciding && tainted && (
        <p className="text-amber-800 dark:text-amber-300">
          {outside.length > 0
            ? `This conversation read ${outside.join(", ")}. Check the values against the source before applying.`
            : "This conversation read content from outside your books. Check the values against the source before applying."}
        </p>
      )}
      {deciding && bySource.size > 0 && (
        <Part label="Where the values came from">
          <ul className="flex flex-col gap-1">
            {[...bySource].map(([source, fields]) => (
              <li key={source}>
                <span className="font-medium">{fields.join(", ")}</span>
                <span className="text-muted-foreground"> · {source}</span>
              </li>
            ))}
          </ul>
        </Part>
      )}
      {deciding && unreviewed.length > 0 && <Unreviewed ids={unreviewed} />}
      {deciding && approvalRequired && <p className="font-medium">Needs approval before it takes effect.</p>}
    </>
  );
}

/** What an applied change did, from its receipt. */
export function ReceiptDetails({ change, money }: { change: ChangeRecord; money: MoneyFormatter | null }) {
  const receipt = change.receipt;
  const accounts = useQuery({ ...accountsQuery, enabled: (receipt?.balancesAfter.length ?? 0) > 0 });
  if (!receipt || change.status !== "applied") return null;
  const exact = (amount: number) => (money ? money.exact(amount) : String(amount));
  const names = new Map((accounts.data ?? []).map((account) => [account.id, friendlyName(account.name)]));
  const effects = change.afterEffects ?? [];
  const handles = new Map(receipt.documents.map((document) => [document.id, `${DOCUMENT_WORDS[document.kind] ?? document.kind} ${document.handle}`]));
  const entries = receipt.entryIds.length;
  const nothing = receipt.documents.length === 0 && entries === 0 && receipt.balancesAfter.length === 0 && effects.length === 0;
  return (
    <Part label="What was done">
      {nothing && <p>Nothing was recorded in the books.</p>}
      {receipt.documents.length > 0 && (
        <ul className="flex flex-col gap-1" aria-label="Documents">
          {receipt.documents.map((document) => (
            <li key={document.id}>
              <span className="font-medium">{handles.get(document.id)}</span>
              <span className="text-muted-foreground">
                {" · "}
                {statusWord(document.status)} · <span className="tabular-nums">{exact(document.total)}</span>
                {document.balanceAfter !== null && (
                  <>
                    {" · "}
                    {document.balanceAfter === 0 ? "nothing owed" : <><span className="tabular-nums">{exact(document.balanceAfter)}</span> owed</>}
                  </>
                )}
              </span>
            </li>
          ))}
        </ul>
      )}
      {entries > 0 && <p>{entries === 1 ? "1 entry posted to the books." : `${entries} entries posted to the books.`}</p>}
      {receipt.balancesAfter.length > 0 && <p className="text-muted-foreground">Balances after:</p>}
      {receipt.balancesAfter.length > 0 && (
        <dl className="grid grid-cols-[1fr_auto] gap-x-4 gap-y-1" aria-label="Balances after">
          {receipt.balancesAfter.map((balance) => (
            <div key={balance.accountId} className="contents">
              <dt>{names.get(balance.accountId) ?? "Account"}</dt>
              <dd className="text-right tabular-nums">{exact(balance.amount)}</dd>
            </div>
          ))}
        </dl>
      )}
      {effects.length > 0 && (
        <ul className="flex flex-col gap-1" aria-label="What happens next">
          {effects.map((effect) => (
            <li key={`${effect.kind} ${effect.documentId}`}>
              {effect.kind === "invoice" ? `eTIMS · ${handles.get(effect.documentId) ?? "Invoice"}` : "eTIMS · Stock movement"}: {AFTER_EFFECT_WORDS[effect.state] ?? effect.state}
            </li>
          ))}
        </ul>
      )}
    </Part>
  );
}
