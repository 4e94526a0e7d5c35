// The search palette (Ctrl/⌘+K): pages of the interface matched by words, and the
// books' own records from the engine's search, each group only where its route shows,
// and while the assistant is on, what was typed as a question to it.
import { useEffect, useMemo, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { Dialog, DialogContent, DialogTitle, makeMoney, formatDay } from "@/kit";
import { useEntryPoint } from "@/page/entry-points";
import { useFrame } from "@/page/frame-context";
import { matchPages, paletteQuery, type PalettePage } from "./palette-pages";
import { statusWord } from "@/page/status-words";
import { gatedCall } from "@/page/reads";

const SEARCH_DELAY_MS = 180;
const SEARCH_LIMIT = 6;
const SEARCH_CACHE_MS = 15_000;
const MEMO_IN_LINK_MAX = 100;

interface Hit {
  key: string;
  title: string;
  detail?: string;
  amount?: string;
  to: string;
  search?: Record<string, string>;
}

interface HitGroup {
  label: string;
  hits: Hit[];
}

type Row = Record<string, unknown>;
const text = (value: unknown) => (typeof value === "string" ? value : "");
const rows = (value: unknown): Row[] => (Array.isArray(value) ? (value as Row[]) : []);

function contactKind(row: Row): string {
  const customer = row.isCustomer === true || row.kind === "customer" || row.kind === "both";
  const supplier = row.isSupplier === true || row.kind === "supplier" || row.kind === "both";
  if (customer && supplier) return "Customer and supplier";
  return supplier ? "Supplier" : "Customer";
}

export function searchGroups(
  result: Row,
  query: string,
  shows: (path: string) => boolean,
  money: (minor: number) => string,
  today: string,
): HitGroup[] {
  const groups: HitGroup[] = [];
  const add = (label: string, path: string, hits: Hit[]) => {
    if (hits.length > 0 && shows(path)) groups.push({ label, hits });
  };
  add(
    "Customers and suppliers",
    "/contacts",
    rows(result.contacts).map((row) => {
      const kind = contactKind(row);
      const id = text(row.id);
      let to = "/contacts";
      let search: Record<string, string> | undefined = { tab: kind === "Supplier" ? "suppliers" : "customers" };
      if (kind !== "Customer" && shows("/bills")) [to, search] = [`/bills/suppliers/${id}`, undefined];
      else if (kind !== "Supplier" && shows("/invoices")) [to, search] = [`/invoices/statements/${id}`, undefined];
      return { key: `c${id}`, title: text(row.name), detail: kind, to, search };
    }),
  );
  add(
    "Invoices",
    "/invoices",
    rows(result.invoices).map((row) => ({
      key: `i${text(row.id)}`,
      title: text(row.number),
      detail: [text(row.customerName), statusWord(text(row.status))].filter(Boolean).join(" · "),
      amount: typeof row.total === "number" ? money(row.total) : undefined,
      to: `/invoices/${text(row.id)}`,
    })),
  );
  add(
    "Bills",
    "/bills",
    rows(result.bills).map((row) => ({
      key: `b${text(row.id)}`,
      title: text(row.number),
      detail: [text(row.supplierName), text(row.supplierNumber), statusWord(text(row.status))].filter(Boolean).join(" · "),
      to: `/bills/${text(row.id)}`,
    })),
  );
  add(
    "Purchase orders",
    "/bills/orders",
    rows(result.purchaseOrders).map((row) => ({
      key: `o${text(row.id)}`,
      title: text(row.number),
      detail: [text(row.supplierName), statusWord(text(row.status))].filter(Boolean).join(" · "),
      to: `/bills/orders/${text(row.id)}`,
    })),
  );
  add(
    "Stock items",
    "/stock",
    rows(result.items).map((row) => ({
      key: `s${text(row.id)}`,
      title: text(row.name),
      detail: [text(row.sku), row.archived === true ? "Archived" : ""].filter(Boolean).join(" · "),
      to: "/stock",
    })),
  );
  add(
    "Transactions",
    "/money",
    rows(result.entries).map((row) => {
      const memo = text(row.memo) || query;
      return {
        key: `e${text(row.entryId)}`,
        title: memo,
        detail: text(row.date) ? formatDay(text(row.date), today) : undefined,
        amount: typeof row.amount === "number" ? money(row.amount) : undefined,
        to: "/money",
        search: { search: [...memo].slice(0, MEMO_IN_LINK_MAX).join("") },
      };
    }),
  );
  return groups;
}

function useDebounced(value: string, ms: number): string {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return settled;
}

export function SearchPalette({
  open,
  onOpenChange,
  takeTypedAhead,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** What was typed after the palette was asked for and before its input took focus. */
  takeTypedAhead?: () => string;
}) {
  const frame = useFrame();
  const navigate = useNavigate();
  const [typed, setTyped] = useState("");
  const query = paletteQuery(typed);
  const settled = useDebounced(query, SEARCH_DELAY_MS);
  const money = useMemo(() => makeMoney(frame.status?.company?.currency ?? null), [frame.status?.company?.currency]);
  const pages = matchPages(query, frame.gate);
  const searching = settled !== "" && frame.offers("searchAll");
  const records = useQuery({
    queryKey: ["db", "searchAll", settled, SEARCH_LIMIT],
    queryFn: () => gatedCall<Row>("searchAll", settled, SEARCH_LIMIT),
    enabled: searching,
    staleTime: SEARCH_CACHE_MS,
    placeholderData: keepPreviousData,
    meta: { inlineError: true },
  });
  const groups = searching && records.data ? searchGroups(records.data, settled, frame.shows, money, frame.today) : [];

  const close = (next: boolean) => {
    if (!next) setTyped("");
    onOpenChange(next);
  };
  const go = (to: string, search?: Record<string, string>) => {
    close(false);
    void navigate({ to, search: search as never });
  };
  const goPage = (page: PalettePage) => go(page.to, page.search);
  // While the assistant is on, whatever was typed can go to it as a question.
  const askAssistant = useEntryPoint("askAssistant");
  const ask =
    askAssistant && query !== ""
      ? () => {
          close(false);
          askAssistant(query);
        }
      : null;
  const nothing = query !== "" && pages.length === 0 && groups.length === 0 && !records.isFetching && !records.isError;

  return (
    <Dialog open={open} onOpenChange={close}>
      <DialogContent className="top-[15%] translate-y-0 gap-0 p-0 sm:max-w-xl">
        <DialogTitle className="sr-only">Search</DialogTitle>
        <input
          autoFocus
          value={typed}
          onChange={(event) => setTyped(event.target.value)}
          onFocus={() => {
            const ahead = takeTypedAhead?.() ?? "";
            if (ahead !== "") setTyped((now) => now + ahead);
          }}
          placeholder="Search pages, customers, invoices…"
          aria-label="Search"
          className="h-12 w-full border-b border-stone-200 bg-transparent px-4 text-base outline-none dark:border-stone-800"
        />
        <div className="max-h-[60vh] overflow-y-auto p-2" data-slot="palette-results">
          {pages.length > 0 && (
            <PaletteGroup label="Pages">
              {pages.map((page) => (
                <PaletteRow key={page.title} title={page.title} onSelect={() => goPage(page)} />
              ))}
            </PaletteGroup>
          )}
          {groups.map((group) => (
            <PaletteGroup key={group.label} label={group.label}>
              {group.hits.map((hit) => (
                <PaletteRow key={hit.key} title={hit.title} detail={hit.detail} amount={hit.amount} onSelect={() => go(hit.to, hit.search)} />
              ))}
            </PaletteGroup>
          ))}
          {ask && (
            <PaletteGroup label="Assistant">
              <PaletteRow title={`Ask Tavoro: “${query}”`} onSelect={ask} />
            </PaletteGroup>
          )}
          {records.isError && <p className="px-3 py-4 text-sm text-rose-700">Search didn&apos;t work. Try again.</p>}
          {nothing && <p className="px-3 py-4 text-sm text-stone-500">Nothing matches “{query}”.</p>}
        </div>
      </DialogContent>
    </Dialog>
  );
}

function PaletteGroup({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div role="group" aria-label={label} className="pb-2">
      <div className="px-3 pb-1 pt-2 text-xs font-medium uppercase tracking-wide text-stone-500">{label}</div>
      {children}
    </div>
  );
}

function PaletteRow({ title, detail, amount, onSelect }: { title: string; detail?: string; amount?: string; onSelect: () => void }) {
  return (
    <button
      type="button"
      onClick={onSelect}
      className="flex w-full items-center gap-3 rounded-md px-3 py-2 text-left text-sm hover:bg-stone-100 focus:bg-stone-100 focus:outline-none dark:hover:bg-stone-800 dark:focus:bg-stone-800"
    >
      <span className="min-w-0 flex-1">
        <span className="block truncate">{title}</span>
        {detail && <span className="block truncate text-xs text-stone-500">{detail}</span>}
      </span>
      {amount && <span className="tabular-nums">{amount}</span>}
    </button>
  );
}

export default SearchPalette;
