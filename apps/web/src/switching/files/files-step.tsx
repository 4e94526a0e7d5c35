// Step two: the exports to make, the files chosen, and what each was found to hold.
import { useRef } from "react";
import { Alert, AlertDescription, BusyNote, Button, Card, READING_FILE } from "@/kit";
import type { FileEntry } from "../rules/switch-file";
import { StepActions } from "../step-bar";
import { type OfferedSystem, PRODUCTS, W } from "../words";
import { SWITCH_FILE_ACCEPT } from "./read-switch-file";

/** What one file holds, in words: each kind with its count. */
export function fileSummary(entry: FileEntry, formatDate: (date: string) => string): string[] {
  const file = entry.file;
  const out: string[] = [];
  for (const kind of file.kinds) {
    switch (kind) {
      case "accounts":
        out.push(W.kinds.accounts(file.accounts.length));
        break;
      case "trialBalance":
        out.push(W.kinds.trialBalance(file.balances.length, file.asAt ? formatDate(file.asAt) : undefined));
        break;
      case "openingBalances":
        out.push(W.kinds.openingBalances(file.balances.length));
        break;
      case "customers":
        out.push(W.kinds.customers(file.contacts.filter((c) => c.side === "customer").length));
        break;
      case "suppliers":
        out.push(W.kinds.suppliers(file.contacts.filter((c) => c.side === "supplier").length));
        break;
      case "openInvoices":
        out.push(W.kinds.openInvoices(file.documents.filter((d) => d.side === "invoice" || d.side === "customerCredit").length));
        break;
      case "openBills":
        out.push(W.kinds.openBills(file.documents.filter((d) => d.side === "bill" || d.side === "supplierCredit").length));
        break;
      case "transactions":
        out.push(W.kinds.transactions(file.transactions.length));
        break;
    }
  }
  return out;
}

export function FilesStep(props: {
  system: OfferedSystem;
  entries: FileEntry[];
  reading: boolean;
  error: string | null;
  canContinue: boolean;
  blocked: string | null;
  formatDate: (date: string) => string;
  onFiles: (files: File[]) => void;
  onBack: () => void;
  onContinue: () => void;
}) {
  const input = useRef<HTMLInputElement>(null);
  const product = PRODUCTS.find((p) => p.id === props.system)!;
  return (
    <div className="grid gap-6" data-slot="switch-files">
      <Card className="gap-2 p-4">
        <h2 className="font-semibold">
          {W.exportThese}: {product.label}
        </h2>
        <ul className="ml-5 list-disc text-sm" data-slot="switch-exports">
          {product.exports.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
        <p className="text-sm">{product.formats}</p>
        <p className="text-sm text-muted-foreground">{W.onDevice}</p>
        <div className="mt-2 flex flex-col gap-2">
          <input
            ref={input}
            type="file"
            multiple
            accept={SWITCH_FILE_ACCEPT}
            className="sr-only"
            aria-label={W.addFiles}
            data-slot="switch-file-input"
            onChange={(event) => {
              const files = [...(event.target.files ?? [])];
              event.target.value = "";
              if (files.length > 0) props.onFiles(files);
            }}
          />
          <Button className="w-fit" variant="outline" disabled={props.reading} aria-busy={props.reading || undefined} onClick={() => input.current?.click()}>
            {W.addFiles}
          </Button>
          {props.reading && <BusyNote>{READING_FILE}</BusyNote>}
        </div>
      </Card>
      {props.error && (
        <Alert variant="destructive" data-slot="switch-file-error">
          <AlertDescription>{props.error}</AlertDescription>
        </Alert>
      )}
      {props.entries.length > 0 && (
        <Card className="gap-0 p-0">
          <ul data-slot="switch-file-list">
            {props.entries.map((entry) => {
              const summary = fileSummary(entry, props.formatDate);
              const issues = entry.file.issues.length;
              return (
                <li key={entry.hash} className="border-b p-4 text-sm last:border-b-0" data-slot="switch-file">
                  <p className="font-medium break-all">{entry.name}</p>
                  {entry.file.kinds.length === 0 ? (
                    <p className="text-amber-700 dark:text-amber-300">{W.unknownFile}</p>
                  ) : (
                    <p className="text-muted-foreground">{summary.join(" · ")}</p>
                  )}
                  {issues > 0 && <p className="text-amber-700 dark:text-amber-300">{W.issues(issues)}</p>}
                </li>
              );
            })}
          </ul>
        </Card>
      )}
      {!props.canContinue && <p className="text-sm text-muted-foreground">{W.needBalances}</p>}
      {props.blocked && (
        <Alert variant="destructive">
          <AlertDescription>{props.blocked}</AlertDescription>
        </Alert>
      )}
      <StepActions onBack={props.onBack}>
        <Button disabled={!props.canContinue || props.reading || !!props.blocked} onClick={props.onContinue}>
          {W.continue}
        </Button>
      </StepActions>
    </div>
  );
}
