// The till return: find the sale by its receipt or CU number, say how much of each
// line comes back, why, and where the refund is paid from; the engine prices it as it
// is typed and records it through the manager's PIN retry. Returns KRA refused show
// with their retry and reverse.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import type { Account } from "@/books/record/categories";
import { db } from "@/engine/client";
import { kickEtimsOutbox } from "@/etims/etims-services";
import { etimsItemsQuery } from "@/etims/items";
import { invalidateBooks } from "@/engine/query-client";
import { Alert, AlertDescription, Badge, Button, Field, FieldDescription, FieldError, FieldLabel, Input, ResponsiveDialog, Select, Skeleton } from "@/kit";
import { toast } from "@/notify/notify";
import { formatQuantity } from "@/stock-common/stock-model";
import { fiscalCreditPayload } from "../etims/fiscal";
import type { ManagerPin } from "../pins/manager-pin";
import { saleQuery, saleReturnsQuery, type PosSaleRow, type PosSession, type ReturnPreview } from "../till-queries";
import type { TillMoney } from "../till-money";
import { RETURN_WORDS as W } from "../till-words";
import { canRefund, MAX_REASON, returnLines, saleSearch } from "./return-rules";
import { engineSentence } from "@/notify/engine-sentence";

const SEARCH_LIMIT = 10;

export interface ReturnDialogProps {
  session: PosSession;
  today: string;
  accounts: readonly Account[];
  money: TillMoney;
  manager: ManagerPin;
  onClose: () => void;
}

export function ReturnDialog({ session, today, accounts, money, manager, onClose }: ReturnDialogProps) {
  // Made once, so a retry after a failure or a manager's PIN is the same return.
  const [returnId] = useState(() => crypto.randomUUID());
  const [creditRef] = useState(() => crypto.randomUUID());
  const [searchText, setSearchText] = useState("");
  const [saleId, setSaleId] = useState<string | null>(null);
  const search = saleSearch(searchText);
  const found = useQuery({
    queryKey: ["db", "posSales", { search }],
    queryFn: async () => ((await db.posSales({ search, limit: SEARCH_LIMIT })) ?? []) as PosSaleRow[],
    enabled: search !== null && saleId === null,
    meta: { inlineError: true },
  });

  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title={W.title} desktopClassName="sm:max-w-2xl">
      <div className="flex flex-col gap-4" data-slot="till-return">
        {saleId === null ? (
          <>
            <Field>
              <FieldLabel htmlFor="return-find">{W.find}</FieldLabel>
              <Input id="return-find" autoFocus value={searchText} onChange={(event) => setSearchText(event.target.value)} />
              <FieldDescription>{W.findHint}</FieldDescription>
            </Field>
            {search !== null &&
              (found.isPending ? (
                <Skeleton className="h-16" />
              ) : found.isError ? (
                <FieldError messages={[engineSentence(found.error)]} />
              ) : found.data.length === 0 ? (
                <p className="text-sm text-muted-foreground">{W.noSale}</p>
              ) : (
                <ul className="divide-y rounded-md border">
                  {found.data.map((row) => (
                    <li key={row.id}>
                      <button type="button" className="flex w-full flex-wrap items-center justify-between gap-2 p-3 text-left hover:bg-muted" onClick={() => setSaleId(row.id)}>
                        <span>
                          <span className="font-medium">{row.number}</span>
                          <span className="ml-2 text-sm text-muted-foreground">{[row.date, row.customerName, row.cuNumber].filter(Boolean).join(" · ")}</span>
                        </span>
                        <span className="tabular-nums">{money.format(row.total)}</span>
                      </button>
                    </li>
                  ))}
                </ul>
              ))}
          </>
        ) : (
          <SaleReturn returnId={returnId} creditRef={creditRef} saleId={saleId} session={session} today={today} accounts={accounts} money={money} manager={manager} onDone={onClose} />
        )}
      </div>
    </ResponsiveDialog>
  );
}

function SaleReturn({ returnId, creditRef, saleId, session, today, accounts, money, manager, onDone }: Omit<ReturnDialogProps, "onClose"> & { returnId: string; creditRef: string; saleId: string; onDone: () => void }) {
  const sale = useQuery(saleQuery(saleId));
  const earlier = useQuery(saleReturnsQuery(saleId));
  const [typed, setTyped] = useState<Record<number, string>>({});
  const [reason, setReason] = useState("");
  const [refundAccountId, setRefundAccountId] = useState(session.moneyAccountId);
  const [problem, setProblem] = useState<string | null>(null);
  const [pending, setPending] = useState(false);
  const lines = returnLines(typed);
  const preview = useQuery({
    queryKey: ["db", "posReturnPreview", saleId, lines],
    queryFn: async () => (await db.posReturnPreview({ saleId, lines })) as ReturnPreview,
    retry: false,
    placeholderData: keepPreviousData,
    meta: { inlineError: true },
  });

  const refundAccounts = [
    { value: session.moneyAccountId, label: W.drawer },
    ...accounts.filter((account) => !account.archived && (account.role === "mobileMoney" || account.role === "bank") && account.id !== session.moneyAccountId).map((account) => ({ value: account.id, label: account.name })),
  ];
  const fiscal = preview.data?.etims === true;
  const signed = sale.data?.etimsState === "COMPLETED";
  const etimsItems = useQuery({ ...etimsItemsQuery, enabled: fiscal });
  const ready = canRefund({ saleChosen: !!sale.data, lines, reason, preview: preview.data, previewFailed: preview.isError, fiscalBlocked: fiscal && !signed }) && !pending && !preview.isFetching;

  const refund = async (event: FormEvent) => {
    event.preventDefault();
    if (!ready) return;
    setPending(true);
    setProblem(null);
    const input: Record<string, unknown> = { id: returnId, sessionId: session.id, saleId, date: today, reason: reason.trim(), lines, refundAccountId };
    if (fiscal) {
      const credit = etimsItems.isSuccess && sale.data ? fiscalCreditPayload(sale.data, lines, etimsItems.data) : { ok: false as const, message: W.etimsLoading };
      if (!credit.ok) {
        setProblem(credit.message);
        setPending(false);
        return;
      }
      input.etims = { ref: creditRef, payload: credit.payload };
    }
    try {
      const done = await manager.withManager((proof) => db.posReturn(proof ? { ...input, manager: proof } : input));
      if (done !== undefined) {
        if (fiscal) kickEtimsOutbox();
        toast.success(W.recorded);
        await invalidateBooks();
        onDone();
        return;
      }
    } catch (error) {
      setProblem(engineSentence(error));
    }
    setPending(false);
  };

  if (sale.isPending) return <Skeleton className="h-40" />;
  if (sale.isError) return <FieldError messages={[engineSentence(sale.error)]} />;
  const returnable = preview.data?.returnable ?? [];
  const failed = (earlier.data ?? []).filter((each) => each.etimsState === "FAILED");

  return (
    <form className="flex flex-col gap-4" onSubmit={refund}>
      <div className="flex items-baseline justify-between gap-2">
        <span className="font-medium">{sale.data.number}</span>
        <span className="text-sm text-muted-foreground">{[sale.data.date, sale.data.customerName].join(" · ")}</span>
      </div>
      {failed.length > 0 && <FailedReturns failed={failed} today={today} money={money} manager={manager} />}
      {fiscal && (
        <Alert variant={signed ? "default" : "warning"}>
          <AlertDescription>{signed ? W.etimsSigned : W.etimsWaiting}</AlertDescription>
        </Alert>
      )}
      <ul className="flex flex-col gap-3">
        {sale.data.lines.map((line, index) => {
          const left = returnable[index] ?? 0;
          return (
            <li key={index} className="flex items-center justify-between gap-3">
              <div className="min-w-0">
                <div className="truncate font-medium">{line.description}</div>
                <div className="text-xs text-muted-foreground">
                  {W.sold(formatQuantity(line.quantity, "en-KE"))} · {W.canComeBack(formatQuantity(left, "en-KE"))}
                </div>
              </div>
              <Input
                className="w-24"
                inputMode="decimal"
                aria-label={W.quantityOf(line.description)}
                disabled={preview.data !== undefined && left <= 0}
                value={typed[index] ?? ""}
                onChange={(event) => setTyped({ ...typed, [index]: event.target.value })}
              />
            </li>
          );
        })}
      </ul>
      {preview.isError && <FieldError messages={[engineSentence(preview.error)]} />}
      <Field>
        <FieldLabel htmlFor="return-reason">{W.reason}</FieldLabel>
        <Input id="return-reason" maxLength={MAX_REASON} placeholder={W.reasonHint} value={reason} onChange={(event) => setReason(event.target.value)} />
      </Field>
      <Field>
        <FieldLabel id="return-refund-from">{W.refundFrom}</FieldLabel>
        <Select aria-labelledby="return-refund-from" items={refundAccounts} value={refundAccountId} onValueChange={setRefundAccountId} />
      </Field>
      {problem && <FieldError messages={[problem]} />}
      <Button type="submit" disabled={!ready}>
        {W.refund(money.format(preview.data?.total ?? 0))}
      </Button>
    </form>
  );
}

function FailedReturns({ failed, today, money, manager }: { failed: { id: string; amount: number; reason: string }[]; today: string; money: TillMoney; manager: ManagerPin }) {
  const [busy, setBusy] = useState<string | null>(null);
  const settle = async (returnId: string, action: "retry" | "reverse") => {
    setBusy(returnId);
    try {
      const input = action === "reverse" ? { returnId, action, date: today } : { returnId, action };
      const done = await manager.withManager((proof) => db.posSettleReturn(proof ? { ...input, manager: proof } : input));
      if (done !== undefined) {
        toast.success(action === "retry" ? W.retried : W.reversed);
        await invalidateBooks();
      }
    } catch (error) {
      toast.error(engineSentence(error));
    } finally {
      setBusy(null);
    }
  };
  return (
    <div className="flex flex-col gap-2 rounded-md border border-amber-300 p-3" data-slot="failed-returns">
      {failed.map((each) => (
        <div key={each.id} className="flex flex-wrap items-center justify-between gap-2">
          <span className="flex items-center gap-2">
            <Badge variant="warning">{W.refused}</Badge>
            <span className="text-sm">
              {money.format(each.amount)} · {each.reason}
            </span>
          </span>
          <span className="flex gap-2">
            <Button size="sm" variant="outline" disabled={busy === each.id} onClick={() => void settle(each.id, "retry")}>
              {W.retry}
            </Button>
            <Button size="sm" variant="outline" disabled={busy === each.id} onClick={() => void settle(each.id, "reverse")}>
              {W.reverse}
            </Button>
          </span>
        </div>
      ))}
    </div>
  );
}
