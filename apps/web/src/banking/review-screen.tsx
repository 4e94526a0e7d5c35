// Review statement lines: the imported lines still waiting for a category, with the
// rules' suggestions, posted one or many at once, matched to invoices and bills,
// paired as transfers, ignored and restored; the lines already done can be unmatched
// or moved to another category. The state and the account shown are the route's.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { useBookToday } from "@/page/book-today";
import { useFirstPageFirst } from "@/page/first-page";
import { db } from "@/engine/client";
import { businessProfileQuery, companyQuery, vatSettings } from "@/books";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import {
  Button,
  buttonClass,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  createGridColumnHelper,
  DataGrid,
  DataGridCard,
  DirectionAmount,
  EmptyState,
  formatDay,
  NoteDialog,
  Select,
  selectColumn,
  ToggleGroup,
  useDataGrid,
} from "@/kit";
import { ALL, accountName, Labelled, MoneyAccountSelect, quietly, Refusal, useBookMoney, useChart, useWrite } from "./common";
import { UnmatchLineDialog } from "./unmatch-dialog";
import {
  chosenCategory,
  lineTitle,
  lineVat,
  lineVatChoice,
  vatChoiceItems,
  type LineVatChoice,
  matchesByLine,
  openTransfers,
  PAGE_SIZE,
  pickedPair,
  postPlan,
  recordedEntryOf,
  readSuggestionKey,
  SHOW_CHOICES,
  transferKey,
  type HiddenSuggestion,
  shownLines,
  waitingWords,
  type BillMatch,
  type EntryMatch,
  type InvoiceMatch,
  type LineStatus,
  type StatementLine,
  type TransferSuggestion,
} from "./lines";
import { CategoryPicker, LearnRuleDialog, LineSummary, MatchDialog, RecategoriseDialog, TransferDialog } from "./review-dialogs";
import { RulesSheet } from "./rules-sheet";

interface ReviewSearch {
  show?: "posted" | "ignored";
  account?: string;
  rules?: true;
}

type Opened =
  | { kind: "match"; line: StatementLine }
  | { kind: "recategorise"; line: StatementLine }
  | { kind: "unmatch"; line: StatementLine }
  | { kind: "ignore"; lines: StatementLine[] }
  | { kind: "transfer"; pair: TransferSuggestion }
  | { kind: "learn"; line: StatementLine; accountId: string };

const SOURCE_WORDS: Record<string, string> = { rule: "Suggested by a rule", ai: "Suggested by the assistant", user: "Your choice last time" };

export function ReviewScreen() {
  const frame = useFrame();
  const today = useBookToday();
  const navigate = useNavigate();
  const route = useSearch({ strict: false }) as ReviewSearch;
  const status: LineStatus = route.show ?? "new";
  const money = useBookMoney();
  const { accounts, byId, places } = useChart();
  const [picks, setPicks] = useState<Map<string, string>>(new Map());
  const [vatPicks, setVatPicks] = useState<Map<string, LineVatChoice>>(new Map());
  const company = useQuery(companyQuery);
  const profile = useQuery(businessProfileQuery);
  const vat = useMemo(
    () => vatSettings({ packId: company.data?.packId ?? "", vatRegistered: profile.data?.vatRegistered === true, today }),
    [company.data?.packId, profile.data?.vatRegistered, today],
  );
  const vatChoice = (line: StatementLine, accountId: string) => lineVatChoice(vat, line, byId.get(accountId), vatPicks.get(line.id));
  const [opened, setOpened] = useState<Opened | null>(null);
  const [shown, setShown] = useState(PAGE_SIZE);
  const [note, setNote] = useState("");
  const write = useWrite();

  const setSearch = (next: ReviewSearch) => {
    setShown(PAGE_SIZE);
    void navigate({ to: "/money/review" as never, search: Object.fromEntries(Object.entries(next).filter(([, v]) => v)) as never, replace: true });
  };

  const read = useFirstPageFirst(
    { queryKey: ["db", "listStatementLines", status], queryFn: async () => ((await db.listStatementLines(status)) ?? []) as StatementLine[] },
    async (limit) => ((await db.listStatementLines(status, { limit })) ?? []) as StatementLine[],
  );
  const waiting = status === "new";
  const invoiceMatches = useQuery({
    queryKey: ["db", "suggestInvoiceMatches"],
    queryFn: async () => ((await db.suggestInvoiceMatches()) ?? []) as InvoiceMatch[],
    enabled: waiting && frame.offers("suggestInvoiceMatches"),
  });
  const billMatches = useQuery({
    queryKey: ["db", "suggestBillMatches"],
    queryFn: async () => ((await db.suggestBillMatches()) ?? []) as BillMatch[],
    enabled: waiting && frame.offers("suggestBillMatches"),
  });
  const entryMatches = useQuery({
    queryKey: ["db", "suggestEntryMatches"],
    queryFn: async () => ((await db.suggestEntryMatches()) ?? []) as EntryMatch[],
    enabled: waiting && frame.offers("suggestEntryMatches"),
  });
  const transfers = useQuery({
    queryKey: ["db", "suggestTransfers"],
    queryFn: async () => ((await db.suggestTransfers()) ?? []) as TransferSuggestion[],
    enabled: waiting && frame.offers("suggestTransfers"),
  });

  const dismissedRead = useQuery({
    queryKey: ["db", "dismissedSuggestions"],
    queryFn: async () => ((await db.dismissedSuggestions()) ?? []) as string[],
    enabled: waiting && frame.offers("dismissedSuggestions"),
  });
  const dismissed = useMemo(() => new Set(dismissedRead.data ?? []), [dismissedRead.data]);
  const canHide = frame.offers("dismissSuggestion");

  const all = useMemo(() => shownLines(read.rows ?? [], status, route.account), [read.rows, status, route.account]);
  const rows = useMemo(() => all.slice(0, shown), [all, shown]);
  const lineById = useMemo(() => new Map((read.rows ?? []).map((line) => [line.id, line])), [read.rows]);
  const matches = useMemo(
    () => matchesByLine(invoiceMatches.data ?? [], billMatches.data ?? [], entryMatches.data ?? [], dismissed),
    [invoiceMatches.data, billMatches.data, entryMatches.data, dismissed],
  );
  const pairs = useMemo(() => (waiting ? openTransfers(transfers.data ?? [], new Set(all.map((line) => line.id)), dismissed) : []), [waiting, transfers.data, all, dismissed]);
  const hidden = useMemo(() => (dismissedRead.data ?? []).map(readSuggestionKey).filter((key): key is HiddenSuggestion => key !== null), [dismissedRead.data]);
  const hide = (key: string, dismiss: boolean) => quietly(write.run(() => db.dismissSuggestion(key, dismiss)));

  // A category picked and not posted yet is kept in the book as the user's own
  // suggestion, which no rule overwrites.
  const pick = (lineId: string, accountId: string | null) => {
    setPicks((current) => {
      const next = new Map(current);
      if (accountId) next.set(lineId, accountId);
      else next.delete(lineId);
      return next;
    });
    if (accountId && frame.offers("suggestAccount")) quietly(write.run(() => db.suggestAccount([lineId], accountId, "user")));
  };

  const post = (lines: StatementLine[]) => {
    const { posts, missing } = postPlan(lines, picks, (line, accountId) => lineVat(vat, vatChoice(line, accountId)));
    if (posts.length === 0) {
      write.setProblem(missing.length === 1 ? "Choose a category for this line first." : "Choose a category for the lines first.");
      return;
    }
    quietly(
      write
        .run(() => db.postStatementLines(posts))
        .then(() => {
          table.resetRowSelection();
          const left = <T,>(current: Map<string, T>) => new Map([...current].filter(([id]) => !posts.some((p) => p.lineId === id)));
          setPicks(left);
          setVatPicks(left);
        }),
    );
  };
  const restore = (lines: StatementLine[]) => quietly(write.run(() => db.restoreStatementLines(lines.map((line) => line.id))).then(() => table.resetRowSelection()));

  const columns = useMemo(() => {
    const column = createGridColumnHelper<StatementLine>();
    const selectable = status !== "posted" ? [selectColumn<StatementLine>()] : [];
    return [
      ...selectable,
      column.accessor("date", { header: "Date", enableSorting: false, meta: { width: 100 }, cell: (info) => formatDay(info.getValue(), today, money.locale) }),
      column.display({
        id: "what",
        header: "What",
        meta: { truncate: true, mobile: "title" },
        cell: (info) => (
          <span className="flex min-w-0 flex-col">
            <span className="truncate">{lineTitle(info.row.original)}</span>
            <span className="truncate text-xs text-muted-foreground">{accountName(byId, info.row.original.moneyAccountId)}</span>
          </span>
        ),
      }),
      column.accessor("amount", { header: "Amount", enableSorting: false, meta: { width: 130, align: "right", mobile: "amount" }, cell: (info) => <DirectionAmount value={info.getValue()} format={(amount) => money.exact(amount)} /> }),
      column.display({
        id: "category",
        header: waiting ? "Category" : status === "posted" ? "Booked to" : "",
        meta: { width: waiting ? 260 : 200 },
        cell: (info) => {
          const line = info.row.original;
          if (!waiting) return status === "posted" ? <span className="truncate text-sm">{accountName(byId, line.suggestedAccountId)}</span> : null;
          const suggested = !picks.has(line.id) && line.suggestionSource ? SOURCE_WORDS[line.suggestionSource] : undefined;
          const category = chosenCategory(line, picks);
          const recorded = recordedEntryOf(line, picks) ? matches.get(line.id)?.find((match) => match.kind === "entry" && match.id === line.recordedEntryId) : undefined;
          return (
            <span className="flex flex-col gap-1">
              <CategoryPicker line={line} accounts={accounts} value={category} onChange={(id) => pick(line.id, id)} label={`Category for ${lineTitle(line)}`} inRow />
              {vat.registered && category && (
                <Select
                  aria-label={`VAT for ${lineTitle(line)}`}
                  items={vatChoiceItems(vat)}
                  value={vatChoice(line, category)}
                  onValueChange={(next) => setVatPicks((current) => new Map(current).set(line.id, next as LineVatChoice))}
                />
              )}
              <span className="flex flex-wrap items-center gap-x-2 text-xs text-muted-foreground">
                {recorded && <span>{`Already recorded: ${recorded.name}, ${formatDay(recorded.number, today, money.locale)}`}</span>}
                {suggested && line.suggestedAccountId && <span>{suggested}</span>}
                {category && frame.offers("learnRule") && (
                  <button type="button" className="underline underline-offset-4 hover:text-foreground" aria-label={`Always use this category for lines like ${lineTitle(line)}`} onClick={() => setOpened({ kind: "learn", line, accountId: category })}>
                    Always use this
                  </button>
                )}
              </span>
            </span>
          );
        },
      }),
      column.display({
        id: "actions",
        header: () => <span className="sr-only">Actions</span>,
        meta: { width: waiting ? 300 : 260, align: "right", label: "Actions" },
        cell: (info) => {
          const line = info.row.original;
          const title = lineTitle(line);
          if (waiting) {
            const candidates = matches.get(line.id);
            // Money the books already record is linked to its entry, not posted again.
            const recorded = recordedEntryOf(line, picks) !== null && candidates?.some((match) => match.kind === "entry");
            const first = recorded ? { kind: "entry", number: "" } : candidates?.[0];
            return (
              <span className="flex flex-wrap justify-end gap-1">
                {first && (
                  <Button size="sm" variant={recorded ? "default" : "outline"} aria-label={first.kind === "entry" ? `Link ${title}` : undefined} onClick={() => setOpened({ kind: "match", line })}>
                    {first.kind === "entry" ? "Link" : `Match ${first.number}`}
                  </Button>
                )}
                <Button size="sm" variant={recorded ? "outline" : "default"} aria-label={`Post ${title}`} disabled={write.busy} onClick={() => post([line])}>
                  Post
                </Button>
                <Button size="sm" variant="ghost" aria-label={`Ignore ${title}`} onClick={() => setOpened({ kind: "ignore", lines: [line] })}>
                  Ignore
                </Button>
              </span>
            );
          }
          if (status === "ignored") {
            return (
              <Button size="sm" variant="outline" aria-label={`Restore ${title}`} disabled={write.busy} onClick={() => restore([line])}>
                Restore
              </Button>
            );
          }
          return (
            <span className="flex flex-wrap justify-end gap-1">
              {line.suggestedAccountId && frame.offers("learnRule") && (
                <Button size="sm" variant="ghost" aria-label={`Make a rule from ${title}`} onClick={() => setOpened({ kind: "learn", line, accountId: line.suggestedAccountId! })}>
                  Make a rule
                </Button>
              )}
              <Button size="sm" variant="outline" aria-label={`Change the category of ${title}`} onClick={() => setOpened({ kind: "recategorise", line })}>
                Change category
              </Button>
              <Button size="sm" variant="ghost" aria-label={`Unmatch ${title}`} onClick={() => setOpened({ kind: "unmatch", line })}>
                Unmatch
              </Button>
            </span>
          );
        },
      }),
    ];
    // `post` and `restore` read the picks and the table, which the memo's inputs cover.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [status, waiting, byId, accounts, picks, vatPicks, vat, matches, money, today, write.busy, frame]);
  const table = useDataGrid({ data: rows, columns, getRowId: (line) => line.id, enableRowSelection: status !== "posted" });
  const selected = table.getSelectedRowModel().rows.map((row) => row.original);
  const picked = waiting ? pickedPair(selected) : null;

  const close = () => {
    setOpened(null);
    write.setProblem(null);
  };
  const counts = frame.counts?.pendingStatementLines ?? 0;
  // Once every waiting line is read, the count splits as the import said; until then the frame's.
  const heading =
    waiting && read.complete && (read.rows ?? []).length > 0
      ? waitingWords(read.rows ?? [], money.locale)
      : counts > 0
        ? `${counts.toLocaleString(money.locale)} waiting for a category`
        : "Imported lines that need a category";
  const canImport = frame.offers("importStatement");

  const empty =
    waiting && !route.account ? (
      <EmptyState
        size="sm"
        title="Nothing to review"
        description="Every imported line has a home. Import a statement to bring in more."
        action={
          canImport ? (
            <Link to={"/money/import" as never} className={buttonClass("default", "sm")}>
              Import statement
            </Link>
          ) : undefined
        }
      />
    ) : (
      <EmptyState size="sm" title={status === "ignored" ? "No ignored lines" : waiting ? "Nothing to review here" : "No lines done yet"} description={route.account ? "Try all accounts." : undefined} />
    );

  const actions = (
    <>
      {frame.offers("listRules") && (
        <Button size="sm" variant="outline" onClick={() => setSearch({ ...route, rules: true })}>
          Rules
        </Button>
      )}
      {waiting && frame.offers("applyRules") && (
        <Button size="sm" variant="outline" disabled={write.busy} onClick={() => quietly(write.run(() => db.applyRules()))}>
          Apply rules again
        </Button>
      )}
      {canImport && (
        <Link to={"/money/import" as never} className={buttonClass("outline", "sm")}>
          Import statement
        </Link>
      )}
      {frame.shows("/money/reconcile") && (
        <Link to={"/money/reconcile" as never} search={(route.account ? { account: route.account } : {}) as never} className={buttonClass("outline", "sm")}>
          Match with bank
        </Link>
      )}
    </>
  );

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-4">
      <PageHeader title="Review statement lines" description={heading} actions={actions} />
      <div role="search" aria-label="Filters" className="flex flex-wrap items-end gap-3">
        <Labelled id="review-show" label="Show">
          <ToggleGroup
            aria-labelledby="review-show"
            variant="segmented"
            items={SHOW_CHOICES.map((choice) => ({ value: choice.value, label: choice.label }))}
            value={[status]}
            onValueChange={(next) => next[0] && setSearch({ ...route, show: next[0] === "new" ? undefined : (next[0] as ReviewSearch["show"]) })}
          />
        </Labelled>
        <Labelled id="review-account" label="Account">
          <MoneyAccountSelect id="review-account" places={places} value={route.account} all="All accounts" onChange={(account) => setSearch({ ...route, account: account === ALL ? undefined : account })} />
        </Labelled>
      </div>
      {pairs.length > 0 && (
        <Card size="sm" data-slot="transfer-suggestions">
          <CardHeader>
            <CardTitle>Moves between your accounts</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-2">
            {pairs.map((pair) => {
              const out = lineById.get(pair.outLineId);
              const arrived = lineById.get(pair.inLineId);
              if (!out || !arrived) return null;
              return (
                <div key={`${pair.outLineId}:${pair.inLineId}`} className="flex flex-wrap items-center justify-between gap-2 text-sm">
                  <span>
                    {money.exact(-out.amount)} from {accountName(byId, out.moneyAccountId)} to {accountName(byId, arrived.moneyAccountId)} · {out.date}
                  </span>
                  <span className="flex gap-1">
                    {canHide && (
                      <Button size="sm" variant="ghost" disabled={write.busy} onClick={() => hide(transferKey(pair), true)}>
                        Not a transfer
                      </Button>
                    )}
                    <Button size="sm" variant="outline" onClick={() => setOpened({ kind: "transfer", pair })}>
                      Record transfer
                    </Button>
                  </span>
                </div>
              );
            })}
          </CardContent>
        </Card>
      )}
      {selected.length > 0 && (
        <div className="flex flex-wrap items-center gap-2" data-slot="bulk-actions">
          <span className="text-sm text-muted-foreground">{selected.length.toLocaleString(money.locale)} selected</span>
          {waiting ? (
            <>
              <Button size="sm" disabled={write.busy} onClick={() => post(selected)}>
                Post selected
              </Button>
              <Button size="sm" variant="outline" onClick={() => setOpened({ kind: "ignore", lines: selected })}>
                Ignore selected
              </Button>
              {picked && frame.offers("postTransfer") && (
                <Button size="sm" variant="outline" onClick={() => setOpened({ kind: "transfer", pair: picked })}>
                  Record as transfer
                </Button>
              )}
            </>
          ) : (
            <Button size="sm" variant="outline" disabled={write.busy} onClick={() => restore(selected)}>
              Restore selected
            </Button>
          )}
        </div>
      )}
      {!opened && <Refusal message={write.problem} slot="review-error" />}
      {note && (
        <p role="status" className="text-sm" data-slot="review-note">
          {note}
        </p>
      )}
      <p aria-live="polite" data-slot="review-count" className="text-sm text-muted-foreground">
        {read.complete
          ? all.length === 1
            ? "1 line"
            : `${all.length.toLocaleString(money.locale)} lines`
          : all.length > 0 && `The first ${all.length.toLocaleString(money.locale)} shown; reading the rest…`}
      </p>
      <DataGrid
        table={table}
        label="Statement lines"
        height={640}
        search={false}
        viewOptions={false}
        // An account the first page holds none of waits for the whole list rather than saying it is empty.
        loading={read.pending || (!read.complete && !read.failed && all.length === 0)}
        estimateRowHeight={waiting ? 64 : 48}
        estimateCardHeight={waiting ? 150 : 110}
        renderCard={(row, { cell, selectable }) => (
          <DataGridCard
            title={lineTitle(row.original)}
            amount={cell("amount")}
            meta={
              <>
                <span>{cell("date")}</span>
                <span>{accountName(byId, row.original.moneyAccountId)}</span>
                {status === "posted" && <span>{cell("category")}</span>}
              </>
            }
            selected={row.getIsSelected()}
            onSelectedChange={selectable ? (selected) => row.toggleSelected(selected) : undefined}
          >
            {waiting && cell("category")}
            <div className="flex justify-end">{cell("actions")}</div>
          </DataGridCard>
        )}
        empty={read.failed ? null : empty}
        footer={
          all.length > rows.length && (
            <Button variant="outline" className="self-center" onClick={() => setShown((n) => n + PAGE_SIZE)}>
              Show {Math.min(PAGE_SIZE, all.length - rows.length).toLocaleString(money.locale)} more
            </Button>
          )
        }
      />
      {waiting && hidden.length > 0 && <HiddenSuggestions hidden={hidden} lines={lineById} money={money} busy={write.busy} onShow={(key) => hide(key, false)} />}
      {opened?.kind === "match" && <MatchDialog line={opened.line} matches={matches.get(opened.line.id) ?? []} money={money} byId={byId} onClose={close} canHide={canHide} />}
      {opened?.kind === "learn" && <LearnRuleDialog line={opened.line} accountId={opened.accountId} money={money} byId={byId} onClose={close} onLearned={setNote} />}
      {route.rules && <RulesSheet accounts={accounts} byId={byId} money={money} vat={vat} onClose={() => setSearch({ ...route, rules: undefined })} />}
      {opened?.kind === "recategorise" && <RecategoriseDialog line={opened.line} accounts={accounts} money={money} byId={byId} onClose={close} />}
      {opened?.kind === "transfer" && <TransferDialog pair={opened.pair} lines={lineById} money={money} byId={byId} onClose={close} />}
      {opened?.kind === "ignore" && (
        <NoteDialog
          open
          onOpenChange={(open) => !open && close()}
          method="ignoreStatementLines"
          title={opened.lines.length === 1 ? "Ignore this line?" : `Ignore ${opened.lines.length} lines?`}
          description="Ignored lines leave the review and are not booked. You can restore them."
          label="Reason"
          noteOptional
          confirmLabel="Ignore"
          onConfirm={(reason) =>
            write.run(() => db.ignoreStatementLines(opened.lines.map((line) => line.id), reason || null)).then(() => {
              table.resetRowSelection();
              close();
            })
          }
        >
          {opened.lines.length === 1 && <LineSummary line={opened.lines[0]!} money={money} byId={byId} />}
          <Refusal message={write.problem} />
        </NoteDialog>
      )}
      {opened?.kind === "unmatch" && (
        <UnmatchLineDialog lineId={opened.line.id} onClose={close}>
          <LineSummary line={opened.line} money={money} byId={byId} />
        </UnmatchLineDialog>
      )}
    </section>
  );
}

const HIDDEN_WORDS: Record<HiddenSuggestion["kind"], string> = { transfer: "Transfer", invoice: "Invoice match", bill: "Bill match", entry: "Booked entry" };

/** The suggestions the user hid, each with a way to show it again; the page keeps them folded. */
function HiddenSuggestions({ hidden, lines, money, busy, onShow }: { hidden: HiddenSuggestion[]; lines: ReadonlyMap<string, StatementLine>; money: ReturnType<typeof useBookMoney>; busy: boolean; onShow: (key: string) => void }) {
  const [open, setOpen] = useState(false);
  const describe = (item: HiddenSuggestion) => {
    const first = lines.get(item.lineId);
    const second = item.kind === "transfer" ? lines.get(item.otherId) : undefined;
    const what = first ? `${lineTitle(first)} ${money.exact(first.amount)}` : "A line no longer waiting";
    return second ? `${what} and ${lineTitle(second)} ${money.exact(second.amount)}` : what;
  };
  return (
    <Card size="sm" data-slot="hidden-suggestions">
      <CardHeader>
        <CardTitle>
          <button type="button" aria-expanded={open} className="text-left" onClick={() => setOpen((was) => !was)}>
            Hidden suggestions ({hidden.length.toLocaleString(money.locale)})
          </button>
        </CardTitle>
      </CardHeader>
      {open && (
        <CardContent>
          <ul className="flex flex-col gap-2 text-sm">
            {hidden.map((item) => (
              <li key={item.key} className="flex flex-wrap items-center justify-between gap-2">
                <span>
                  <span className="text-muted-foreground">{HIDDEN_WORDS[item.kind]}: </span>
                  {describe(item)}
                </span>
                <Button size="sm" variant="outline" disabled={busy} onClick={() => onShow(item.key)}>
                  Show again
                </Button>
              </li>
            ))}
          </ul>
        </CardContent>
      )}
    </Card>
  );
}
