// "Import items": a spreadsheet or CSV file of items read on this device, its columns
// named by the user, every row checked, and the new items sent in one import. Nothing
// reaches the books before "Import"; rows with problems are listed and left out.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { etimsActiveQuery } from "@/etims/client";
import { kickEtimsOutbox } from "@/etims/etims-services";
import { pickFile } from "@/files/open";
import {
  Alert,
  AlertDescription,
  BusyNote,
  Button,
  DatePicker,
  Field,
  FieldLabel,
  READING_FILE,
  ResponsiveDialog,
  Switch,
  Table,
  TableCell,
  TableHead,
  TableRow,
} from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { formatQuantity } from "@/stock-common/stock-model";
import { IMPORT_WORDS as W } from "@/stock-common/stock-words";
import { useStockBook, type StockBook } from "./book-settings";
import { ColumnsStep, guessColumns, type ColumnsChoice } from "./columns-step";
import { checkRows, importInput, splitExisting, type ItemColumns, type ItemRow } from "./item-rows";
import { ITEM_FILES, ItemFileError, readItemFile } from "./read-item-file";

export interface ImportItemsDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
}

const PREVIEW_ITEMS = 8;
const SHOWN_PROBLEMS = 50;

interface StockItemName {
  name: string;
}

type Step =
  | { step: "choose" }
  | { step: "columns"; rows: string[][]; choice: ColumnsChoice }
  | { step: "check"; rows: string[][]; choice: ColumnsChoice; columns: ItemColumns };

export function ImportItemsDialog({ open, onOpenChange }: ImportItemsDialogProps) {
  return open ? <ImportItems onClose={() => onOpenChange(false)} /> : null;
}

function ImportItems({ onClose }: { onClose: () => void }) {
  const queryClient = useQueryClient();
  const book = useStockBook();
  // Whether the opening stock goes to KRA is known before anything is sent.
  const etims = useQuery({ ...etimsActiveQuery, meta: { inlineError: true } });
  const etimsOn = etims.data === true;
  const existing = useQuery({
    queryKey: ["db", "stockItems", "import-names"],
    queryFn: async () => (((await db.stockItems({ archived: true })) ?? []) as StockItemName[]).map((item) => item.name),
  });
  const [step, setStep] = useState<Step>({ step: "choose" });
  const [reading, setReading] = useState(false);
  const [importing, setImporting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [pricesIncludeVat, setPricesIncludeVat] = useState<boolean | null>(null);
  const [countedOn, setCountedOn] = useState<string | null>(null);

  const choose = async () => {
    const file = await pickFile(ITEM_FILES);
    if (!file) return;
    setError(null);
    setReading(true);
    try {
      const rows = await readItemFile(file.name, new Uint8Array(await file.arrayBuffer()));
      setStep({ step: "columns", rows, choice: guessColumns(rows) });
    } catch (failure) {
      setError(failure instanceof ItemFileError ? failure.message : formMessage(failure));
    } finally {
      setReading(false);
    }
  };

  const fileIncludesVat = pricesIncludeVat ?? book.vat.standardBps > 0;
  const checked = useMemo(() => {
    if (step.step !== "check") return null;
    const result = checkRows(step.rows, step.choice.headerRow, {
      columns: step.columns,
      vat: book.vat,
      exponent: book.exponent,
      fileIncludesVat,
      bookIncludesVat: book.bookIncludesVat,
    });
    return { ...result, ...splitExisting(result.items, existing.data ?? []) };
  }, [step, book.vat, book.exponent, book.bookIncludesVat, fileIncludesVat, existing.data]);

  const date = countedOn ?? book.today ?? "";
  const run = async () => {
    if (!checked || checked.fresh.length === 0 || !date) return;
    setImporting(true);
    setError(null);
    try {
      const answer = (await db.importStockItems(importInput(checked.fresh, date, etimsOn))) as { created: number; skipped: string[] };
      await invalidateBooks(queryClient);
      if (etimsOn) kickEtimsOutbox();
      toast.success(W.added(answer.created, answer.skipped.length));
      onClose();
    } catch (failure) {
      setError(formMessage(failure));
    } finally {
      setImporting(false);
    }
  };

  const footer =
    step.step === "check" && checked ? (
      <>
        <Button variant="outline" disabled={importing} onClick={() => setStep({ step: "columns", rows: step.rows, choice: step.choice })}>
          {W.backToColumns}
        </Button>
        <Button disabled={importing || checked.fresh.length === 0 || !date || existing.isPending || etims.isPending} aria-busy={importing || undefined} onClick={() => void run()}>
          {importing ? W.importing : W.importButton(checked.fresh.length)}
        </Button>
      </>
    ) : undefined;

  return (
    <ResponsiveDialog
      open
      onOpenChange={(next) => !next && !importing && onClose()}
      dismissible={!importing}
      title={W.title}
      desktopClassName="sm:max-w-3xl"
      footer={footer}
    >
      <div className="flex flex-col gap-4 text-sm" data-slot="import-items">
        {error && (
          <Alert variant="destructive" data-slot="import-error">
            <AlertDescription>{error}</AlertDescription>
          </Alert>
        )}
        {step.step === "choose" && (
          <div className="flex flex-col gap-2">
            <Button className="w-fit" disabled={reading} aria-busy={reading || undefined} onClick={() => void choose()}>
              {W.chooseFile}
            </Button>
            {reading && <BusyNote>{READING_FILE}</BusyNote>}
          </div>
        )}
        {step.step === "columns" && (
          <ColumnsStep
            rows={step.rows}
            start={step.choice}
            onBack={() => {
              setError(null);
              setStep({ step: "choose" });
            }}
            onContinue={(choice, columns) => setStep({ step: "check", rows: step.rows, choice, columns })}
          />
        )}
        {step.step === "check" && checked && (
          <CheckView
            checked={checked}
            columns={step.columns}
            book={book}
            pricesIncludeVat={fileIncludesVat}
            onPricesIncludeVat={setPricesIncludeVat}
            countedOn={date}
            onCountedOn={setCountedOn}
          />
        )}
      </div>
    </ResponsiveDialog>
  );
}

function vatText(item: ItemRow): string {
  if (item.taxClass === "exempt") return W.exempt;
  if (item.taxRateBps === 0 && item.taxClass === "zero_rated") return W.zeroRated;
  return `${Number((item.taxRateBps / 100).toFixed(2))}%`;
}

function CheckView({
  checked,
  columns,
  book,
  pricesIncludeVat,
  onPricesIncludeVat,
  countedOn,
  onCountedOn,
}: {
  checked: { fresh: ItemRow[]; existing: ItemRow[]; problems: { row: number; message: string }[]; pricesWithoutVat: boolean };
  columns: ItemColumns;
  book: StockBook;
  pricesIncludeVat: boolean;
  onPricesIncludeVat: (on: boolean) => void;
  countedOn: string;
  onCountedOn: (date: string) => void;
}) {
  const { fresh, existing, problems } = checked;
  const noCost = fresh.filter((item) => item.openingQuantity > 0 && item.cost === null).length;
  const money = book.money;
  return (
    <div className="flex flex-col gap-4" data-slot="import-check">
      <div className="flex flex-wrap gap-x-4 gap-y-1 font-medium">
        <span data-testid="items-ready">{W.ready(fresh.length)}</span>
        {problems.length > 0 && <span className="text-destructive">{W.unreadable(problems.length)}</span>}
      </div>
      {existing.length > 0 && <p className="text-muted-foreground">{W.alreadyInStock(existing.map((item) => item.name))}</p>}
      {fresh.length > 0 && (
        <div className="overflow-x-auto">
          <Table compact data-slot="import-preview">
            <thead>
              <TableRow>
                <TableHead>{W.previewItem}</TableHead>
                <TableHead>{W.previewCode}</TableHead>
                <TableHead className="text-right">{W.previewOnHand}</TableHead>
                <TableHead className="text-right">{W.previewCost}</TableHead>
                <TableHead className="text-right">{checked.pricesWithoutVat ? W.previewPriceBeforeVat : W.previewPrice}</TableHead>
                <TableHead className="text-right">{W.previewVat}</TableHead>
              </TableRow>
            </thead>
            <tbody>
              {fresh.slice(0, PREVIEW_ITEMS).map((item) => (
                <TableRow key={item.row}>
                  <TableCell className="max-w-48 truncate">{item.name}</TableCell>
                  <TableCell>{item.sku ?? ""}</TableCell>
                  <TableCell className="text-right tabular-nums">{`${formatQuantity(item.openingQuantity, book.locale)}${item.unit ? ` ${item.unit}` : ""}`}</TableCell>
                  <TableCell className="text-right tabular-nums">{item.cost === null ? "" : money(item.cost)}</TableCell>
                  <TableCell className="text-right tabular-nums">{item.price === null ? "" : money(item.price)}</TableCell>
                  <TableCell className="text-right">{vatText(item)}</TableCell>
                </TableRow>
              ))}
            </tbody>
          </Table>
          {fresh.length > PREVIEW_ITEMS && <p className="mt-1 text-muted-foreground">{W.andMore(fresh.length - PREVIEW_ITEMS)}</p>}
        </div>
      )}
      {noCost > 0 && (
        <Alert variant="warning">
          <AlertDescription>{W.noCost(noCost)}</AlertDescription>
        </Alert>
      )}
      {problems.length > 0 && (
        <ul className="flex flex-col gap-1 text-destructive" data-slot="import-problems">
          {problems.slice(0, SHOWN_PROBLEMS).map((problem) => (
            <li key={problem.row}>{W.problem(problem.row, problem.message)}</li>
          ))}
        </ul>
      )}
      {columns.price !== undefined && (
        <Field orientation="horizontal">
          <Switch id="prices-include-vat" checked={pricesIncludeVat} onCheckedChange={onPricesIncludeVat} aria-labelledby="prices-include-vat-label" />
          <FieldLabel id="prices-include-vat-label" htmlFor="prices-include-vat">
            {W.pricesIncludeVat}
          </FieldLabel>
        </Field>
      )}
      {columns.quantity !== undefined && (
        <Field>
          <FieldLabel id="counted-on">{W.countedOn}</FieldLabel>
          <DatePicker value={countedOn} onValueChange={(value) => value && onCountedOn(value)} aria-labelledby="counted-on" />
        </Field>
      )}
    </div>
  );
}
