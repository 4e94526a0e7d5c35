// "Close till": the shift summary, the count of notes and coins, the counted cash and
// its difference from what the drawer should hold, where a difference is booked, a
// note, and the close itself through the manager's PIN retry.
import { useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { accountsQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Alert, AlertDescription, Button, Field, FieldError, FieldLabel, Input, ResponsiveDialog, Select, Skeleton, Textarea } from "@/kit";
import { toast } from "@/notify/notify";
import type { TillMoney } from "../till-money";
import type { ManagerPin } from "../pins/manager-pin";
import { sessionReportQuery, type PosSessionReport } from "../till-queries";
import { CLOSE_WORDS as W, SALE_WORDS, SESSION_WORDS } from "../till-words";
import { closeInput, countedCash, countTotal, DENOMINATIONS, difference } from "./cash-count";
import { engineSentence } from "@/notify/engine-sentence";

const MAX_NOTE = 500;

export function CloseDialog({ sessionId, today, money, manager, onClose }: { sessionId: string; today: string; money: TillMoney; manager: ManagerPin; onClose: () => void }) {
  const report = useQuery(sessionReportQuery(sessionId));
  const accounts = useQuery(accountsQuery);
  const [typed, setTyped] = useState<Record<string, string>>({});
  const [countedText, setCountedText] = useState("");
  const [note, setNote] = useState("");
  const [varianceAccountId, setVarianceAccountId] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const [pending, setPending] = useState(false);

  const form = { typed, countedText, note, varianceAccountId };
  const counted = countedCash(form, money.parse);
  const expected = report.data?.expectedCash ?? null;
  const gap = counted !== null && expected !== null ? difference(counted, expected) : null;
  const bookable = (accounts.data ?? []).filter((account) => !account.archived && (account.type === "income" || account.type === "expense"));

  const close = async (event: FormEvent) => {
    event.preventDefault();
    const input = closeInput(sessionId, today, form, money.parse);
    if (!input) return;
    setPending(true);
    setProblem(null);
    try {
      const closed = await manager.withManager((proof) => db.posCloseSession(proof ? { ...input, manager: proof } : input));
      if (closed !== undefined) {
        toast.success(W.closed);
        await invalidateBooks();
        onClose();
        return;
      }
    } catch (error) {
      setProblem(engineSentence(error));
    }
    setPending(false);
  };

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !pending && onClose()}
      title={W.title}
      footer={
        <>
          <Button variant="outline" disabled={pending} onClick={onClose}>
            Cancel
          </Button>
          <Button type="submit" form="till-close" disabled={pending || counted === null || !report.data}>
            {W.close}
          </Button>
        </>
      }
    >
      <form id="till-close" className="flex flex-col gap-4" onSubmit={close} data-slot="till-close">
        {report.isPending ? (
          <Skeleton className="h-32" />
        ) : report.isError ? (
          <Alert variant="destructive">
            <AlertDescription>{engineSentence(report.error)}</AlertDescription>
          </Alert>
        ) : (
          <ShiftSummary report={report.data} money={money.format} />
        )}
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-2 text-sm font-medium">{W.countCoins}</legend>
          <div className="grid grid-cols-2 gap-2 sm:grid-cols-5">
            {DENOMINATIONS.map((denomination) => (
              <label key={denomination} className="flex flex-col gap-1 text-xs text-muted-foreground">
                {denomination.toLocaleString("en-KE")}
                <Input
                  inputMode="numeric"
                  aria-label={W.countOf(String(denomination))}
                  value={typed[String(denomination)] ?? ""}
                  onChange={(event) => setTyped({ ...typed, [String(denomination)]: event.target.value.replace(/\D/g, "") })}
                />
              </label>
            ))}
          </div>
        </fieldset>
        <div className="grid grid-cols-2 gap-3">
          <Field>
            <FieldLabel htmlFor="close-counted">{W.counted}</FieldLabel>
            <Input id="close-counted" inputMode="decimal" placeholder={money.format(countTotal(typed))} value={countedText} aria-invalid={counted === null || undefined} onChange={(event) => setCountedText(event.target.value)} />
            {counted === null && <FieldError messages={[W.countedWrong]} />}
          </Field>
          <div className="flex flex-col gap-1" data-slot="close-difference">
            <span className="text-sm font-medium">{W.difference}</span>
            <span className={gap && gap.kind !== "exact" ? "text-lg font-semibold text-destructive tabular-nums" : "text-lg font-semibold tabular-nums"}>
              {gap === null ? "—" : gap.kind === "exact" ? W.exact : `${gap.kind === "short" ? W.short : W.over} ${money.format(gap.amount)}`}
            </span>
          </div>
        </div>
        <Field>
          <FieldLabel id="close-book-to">{W.bookTo}</FieldLabel>
          <Select
            aria-labelledby="close-book-to"
            items={[{ value: "", label: W.none }, ...bookable.map((account) => ({ value: account.id, label: `${account.code} ${account.name}` }))]}
            value={varianceAccountId}
            onValueChange={setVarianceAccountId}
          />
        </Field>
        <Field>
          <FieldLabel htmlFor="close-note">{W.note}</FieldLabel>
          <Textarea id="close-note" maxLength={MAX_NOTE} value={note} onChange={(event) => setNote(event.target.value)} />
        </Field>
        {problem && <FieldError messages={[problem]} />}
        <button type="submit" hidden aria-hidden="true" tabIndex={-1} />
      </form>
    </ResponsiveDialog>
  );
}

const TENDER_NAMES: Record<string, string> = { cash: SALE_WORDS.cash, mpesa: SALE_WORDS.mpesa, card: SALE_WORDS.card };

/** The session's figures: float, sales, each tender, returns, refunds, discounts and the expected cash. */
export function ShiftSummary({ report, money }: { report: PosSessionReport; money: (minor: number) => string }) {
  const rows: [string, string][] = [
    [W.float, money(report.session.openingFloat)],
    [W.sales, `${report.sales} · ${money(report.sold)}`],
    ...report.tenders.map((tender): [string, string] => [TENDER_NAMES[tender.kind] ?? tender.kind, `${tender.count} · ${money(tender.amount)}`]),
  ];
  if (report.returns !== 0 || report.returned !== 0) rows.push([W.returns, `${report.returns} · ${money(report.returned)}`]);
  if (report.cashRefunds !== 0) rows.push([W.cashRefunds, money(report.cashRefunds)]);
  if (report.discounts !== 0) rows.push([W.discounts, money(report.discounts)]);
  const failed = report.failedFiscalReturns ?? 0;
  return (
    <div className="flex flex-col gap-2" data-slot="shift-summary">
      <dl className="grid grid-cols-[1fr_auto] gap-x-4 gap-y-1 text-sm">
        {rows.map(([label, value]) => (
          <div key={label} className="contents">
            <dt className="text-muted-foreground">{label}</dt>
            <dd className="text-right tabular-nums">{value}</dd>
          </div>
        ))}
        <dt className="font-medium">{W.expected}</dt>
        <dd className="text-right font-semibold tabular-nums">{money(report.expectedCash)}</dd>
      </dl>
      {failed > 0 && (
        <Alert variant="warning" data-slot="failed-fiscal-returns">
          <AlertDescription>
            {SESSION_WORDS.failedReturns(failed, money(report.failedFiscalRefunds ?? 0))}. {SESSION_WORDS.failedReturnsHint}
          </AlertDescription>
        </Alert>
      )}
    </div>
  );
}
