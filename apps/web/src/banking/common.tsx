// What the review and the bank match screens share: the book's money formatter, the
// chart by id, the money-account choice, a labelled filter and the refusal box that
// shows the engine's own sentence.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState, type ReactNode } from "react";
import { friendlyName, moneyAccounts, type Account } from "@/books";
import { accountsQuery } from "@/books/book-reads";
import { invalidateBooks } from "@/engine/query-client";
import { useFrame } from "@/page/frame-context";
import { Alert, AlertDescription, localeForPack, makeMoney, Select, type MoneyFormatter } from "@/kit";
import { formMessage } from "@/notify/errors";

export const ALL = "all";

export function useBookMoney(): MoneyFormatter {
  const frame = useFrame();
  const locale = localeForPack(frame.packId);
  const currency = frame.status?.company?.currency ?? null;
  return useMemo(() => makeMoney(currency, locale), [currency, locale]);
}

export function useChart() {
  const chart = useQuery(accountsQuery);
  return useMemo(() => {
    const accounts = (chart.data ?? []) as Account[];
    return { accounts, byId: new Map(accounts.map((account) => [account.id, account])), places: moneyAccounts(accounts), loaded: chart.isSuccess };
  }, [chart.data, chart.isSuccess]);
}

export function accountName(byId: ReadonlyMap<string, Account>, id: string | null | undefined): string {
  const account = id ? byId.get(id) : undefined;
  return account ? friendlyName(account.name) : "—";
}

export function Labelled({ id, label, children }: { id: string; label: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1 text-sm">
      <span id={id} className="text-muted-foreground">
        {label}
      </span>
      {children}
    </div>
  );
}

export function MoneyAccountSelect({ id, places, value, onChange, all }: { id: string; places: readonly Account[]; value: string | undefined; onChange: (id: string | undefined) => void; all?: string }) {
  const items = [...(all ? [{ value: ALL, label: all }] : []), ...places.map((account) => ({ value: account.id, label: friendlyName(account.name) }))];
  return (
    <Select
      aria-labelledby={id}
      className="min-w-40"
      items={items}
      value={value ?? (all ? ALL : "")}
      placeholder="Choose an account"
      onValueChange={(next) => onChange(next === ALL ? undefined : next)}
    />
  );
}

export function Refusal({ message, slot = "refusal" }: { message: string | null; slot?: string }) {
  if (!message) return null;
  return (
    <Alert variant="destructive" data-slot={slot}>
      <AlertDescription>{message}</AlertDescription>
    </Alert>
  );
}

/**
 * Runs one engine write: on success every read is refreshed and the refusal cleared;
 * on failure the engine's sentence is kept to show and the failure passed on, so a
 * dialog that waits for it stays open with what was typed.
 */
export function useWrite() {
  const [problem, setProblem] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const run = async <T,>(write: () => Promise<T>): Promise<T> => {
    setBusy(true);
    try {
      const result = await write();
      setProblem(null);
      await invalidateBooks();
      return result;
    } catch (error) {
      setProblem(formMessage(error));
      throw error;
    } finally {
      setBusy(false);
    }
  };
  return { problem, setProblem, busy, run };
}

/** A write from a button, whose failure is shown by its refusal box and goes no further. */
export function quietly(write: Promise<unknown>): void {
  write.catch(() => undefined);
}
