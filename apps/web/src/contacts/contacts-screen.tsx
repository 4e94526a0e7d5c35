// Contacts: the book's customers and suppliers in tabs, found by the engine's search,
// with what each customer owes and what the business owes each supplier; a contact
// opens in its sheet. Contacts are added and changed here, brought in from a spreadsheet
// (the route's `import` flag opens that) and exported.
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useMemo, useState } from "react";
import { useBookToday } from "@/page/book-today";
import { db } from "@/engine/client";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import {
  Button,
  createGridColumnHelper,
  DataGrid,
  DataGridCard,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
  EmptyState,
  ExportMenu,
  exportFileName,
  Input,
  localeForPack,
  makeMoney,
  Tabs,
  useDataGrid,
  type EngineFileExport,
  type MoneyFormatter,
} from "@/kit";
import { SearchIcon } from "@/kit/icons";
import { ContactDialog, contactsQuery, KIND_LABELS, useTaxIdLabel } from "@/parties";
import { ContactSheet } from "./contact-sheet";
import { ContactsImportDialog } from "./contacts-import";
import { PaymentDetailsImportDialog } from "./payment-details-import";
import {
  ALL_TAB,
  contactRows,
  contactsDocument,
  csvDataRows,
  importTab,
  TAB_LABELS,
  tabKind,
  type ContactRow,
  type ContactsSearch,
  type ContactsTab,
  type CustomerBalance,
  type SupplierBalance,
} from "./contacts-rules";

export const SEARCH_DELAY_MS = 300;
const TAB_ORDER = [ALL_TAB, "customers", "suppliers", "owed", "owe"] as const;
const TAB_ID = "contacts-tab-";

/** The typed search, sent once typing pauses. */
function useDelayed(text: string): string {
  const [sent, setSent] = useState(text);
  useEffect(() => {
    const timer = setTimeout(() => setSent(text.trim()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text]);
  return sent;
}

/** A contact on a narrow screen: its name, how to reach it, and what is owed either way. */
function ContactCard({ row, money, kinds, owed, owe, onOpen }: { row: ContactRow; money: MoneyFormatter; kinds: boolean; owed: boolean; owe: boolean; onOpen: () => void }) {
  const reach = [kinds ? KIND_LABELS[row.kind] : "", row.phone, row.email].filter(Boolean).join(" · ");
  const amounts = [owed && row.owesYou ? `Owes you ${money(row.owesYou)}` : "", owe && row.youOwe ? `You owe ${money(row.youOwe)}` : ""].filter(Boolean);
  return (
    <DataGridCard
      title={row.name}
      meta={reach || undefined}
      amount={amounts.length > 0 ? <span className="flex flex-col items-end text-sm">{amounts.map((text) => <span key={text}>{text}</span>)}</span> : undefined}
      onActivate={onOpen}
    />
  );
}

export function ContactsScreen() {
  const frame = useFrame();
  const today = useBookToday();
  const navigate = useNavigate();
  const route = useSearch({ strict: false }) as ContactsSearch;
  const tab = route.tab;
  const locale = localeForPack(frame.packId);
  const taxIdLabel = useTaxIdLabel();
  const money = useMemo(() => makeMoney(frame.status?.company?.currency ?? null, locale), [frame.status?.company?.currency, locale]);
  const [typed, setTyped] = useState("");
  const searched = useDelayed(typed);
  const [adding, setAdding] = useState(false);
  const [importingDetails, setImportingDetails] = useState(false);
  const [openedId, setOpenedId] = useState<string | null>(null);
  const [opened, setOpened] = useState<ContactRow | null>(null);

  const setSearch = (next: ContactsSearch) => void navigate({ to: "/contacts", search: next as never, replace: true });
  const canAdd = frame.offers("upsertContact");
  const owedShown = frame.offers("contactBalances");
  const oweShown = frame.offers("supplierBalances");

  const contacts = useQuery(contactsQuery({ kind: tabKind(tab), search: searched }));
  const customerBalances = useQuery({
    queryKey: ["db", "contactBalances"],
    queryFn: async () => ((await db.contactBalances()) ?? []) as CustomerBalance[],
    enabled: owedShown,
  });
  const supplierBalances = useQuery({
    queryKey: ["db", "supplierBalances"],
    queryFn: async () => ((await db.supplierBalances()) ?? []) as SupplierBalance[],
    enabled: oweShown,
  });
  const rows = useMemo(
    () => contactRows(contacts.data ?? [], { customers: customerBalances.data, suppliers: supplierBalances.data }, tab),
    [contacts.data, customerBalances.data, supplierBalances.data, tab],
  );

  // The sheet follows its contact through every fetch, and keeps it when a change moves it off the tab.
  const fresh = openedId ? rows.find((row) => row.id === openedId) : undefined;
  if (fresh && fresh !== opened) setOpened(fresh);
  const closeSheet = () => {
    setOpenedId(null);
    setOpened(null);
  };

  const showOwed = owedShown && tab !== "suppliers" && tab !== "owe";
  const showOwe = oweShown && tab !== "customers" && tab !== "owed";
  const columns = useMemo(() => {
    const column = createGridColumnHelper<ContactRow>();
    return [
      column.accessor("name", {
        header: "Name",
        meta: { truncate: true, mobile: "title" },
        cell: (info) => (
          <span className="flex min-w-0 flex-col">
            <span className="truncate font-medium">{info.getValue()}</span>
            {!tab && <span className="truncate text-xs text-muted-foreground">{KIND_LABELS[info.row.original.kind]}</span>}
          </span>
        ),
      }),
      column.accessor("phone", { header: "Phone", enableSorting: false, meta: { width: 150 }, cell: (info) => info.getValue() ?? "" }),
      column.accessor("email", { header: "Email", enableSorting: false, meta: { width: 220, hideBelow: "lg", truncate: true }, cell: (info) => info.getValue() ?? "" }),
      column.accessor("taxId", { header: taxIdLabel, enableSorting: false, meta: { width: 130, hideBelow: "xl" }, cell: (info) => info.getValue() ?? "" }),
      ...(showOwed
        ? [
            column.accessor("owesYou", {
              header: "Owes you",
              meta: { width: 140, align: "right", mobile: "amount" },
              cell: (info) => (info.getValue() ? money(info.getValue()!) : ""),
            }),
          ]
        : []),
      ...(showOwe
        ? [
            column.accessor("youOwe", {
              header: "You owe",
              meta: { width: 140, align: "right", ...(showOwed ? {} : { mobile: "amount" as const }) },
              cell: (info) => (info.getValue() ? money(info.getValue()!) : ""),
            }),
          ]
        : []),
    ];
  }, [tab, showOwed, showOwe, money, taxIdLabel]);
  const table = useDataGrid({ data: rows, columns, getRowId: (row) => row.id });

  const importSide = importTab(tab) === "suppliers" ? "supplier" : "customer";
  const openImport = () => setSearch({ tab: importTab(tab), import: true });
  const closeImport = () => setSearch(tab ? { tab } : {});

  const detailsExport: EngineFileExport[] = frame.offers("exportSupplierPaymentDetailsCsv")
    ? [
        {
          label: "Supplier payment details",
          kind: "list.supplierPaymentDetails",
          range: { from: today, to: today },
          file: async () => {
            const text = (await db.exportSupplierPaymentDetailsCsv()) as string;
            return { name: `${exportFileName("supplier-payment-details", today)}.csv`, text, rows: csvDataRows(text) };
          },
        },
      ]
    : [];
  const filters = [tab ? TAB_LABELS[tab] : "", searched ? `Search: ${searched}` : ""].filter(Boolean).join(" · ");

  const actions = (
    <>
      <ExportMenu formats={["xlsx", "csv", "pdf"]} build={() => contactsDocument(rows, filters || undefined, taxIdLabel)} extra={detailsExport} />
      {(canAdd || frame.offers("importSupplierPaymentDetailsCsv")) && (
        <DropdownMenu>
          <DropdownMenuTrigger>
            <Button variant="outline" size="sm">
              Import
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent aria-label="Import">
            {canAdd && <DropdownMenuItem onSelect={openImport}>{importSide === "customer" ? "Import customers" : "Import suppliers"}</DropdownMenuItem>}
            {frame.offers("importSupplierPaymentDetailsCsv") && (
              <DropdownMenuItem onSelect={() => setImportingDetails(true)}>Import supplier payment details</DropdownMenuItem>
            )}
          </DropdownMenuContent>
        </DropdownMenu>
      )}
      {canAdd && (
        <Button size="sm" onClick={() => setAdding(true)}>
          Add contact
        </Button>
      )}
    </>
  );

  const nothingYet = !tab && !searched;
  const empty = searched ? (
    <EmptyState size="sm" title="Nothing matches" description="Search finds names, phones, emails and PINs." action={<Button variant="outline" size="sm" onClick={() => setTyped("")}>Clear search</Button>} />
  ) : (
    <EmptyState
      size="sm"
      title={nothingYet ? "No contacts yet" : tab === "owed" ? "No customer owes you anything" : tab === "owe" ? "You owe no supplier anything" : `No ${TAB_LABELS[tab ?? ALL_TAB].toLowerCase()} yet`}
      description={tab === "owed" || tab === "owe" ? "Balances come from issued invoices and bills." : "Add your customers and suppliers, or import them from a spreadsheet."}
      action={canAdd && tab !== "owed" && tab !== "owe" ? <Button size="sm" onClick={() => setAdding(true)}>Add contact</Button> : undefined}
      secondaryAction={canAdd && tab !== "owed" && tab !== "owe" ? <Button size="sm" variant="outline" onClick={openImport}>Import from a spreadsheet</Button> : undefined}
    />
  );

  return (
    <section className="mx-auto flex max-w-6xl flex-col gap-4">
      <PageHeader title="Contacts" description="Your customers and suppliers, and what is owed each way." actions={actions} />
      <div className="-mx-1 overflow-x-auto px-1 [&_[role=tab]]:whitespace-nowrap">
        <Tabs
          listLabel="Contacts to show"
          selectedId={`${TAB_ID}${tab ?? ALL_TAB}`}
          onSelect={(id) => {
            const next = id.slice(TAB_ID.length);
            setSearch(next === ALL_TAB ? {} : { tab: next as ContactsTab });
          }}
          items={TAB_ORDER.filter((value) => (value === "owed" ? owedShown : value === "owe" ? oweShown : true)).map((value) => ({
            id: `${TAB_ID}${value}`,
            label: TAB_LABELS[value],
          }))}
        />
      </div>
      <div role="search" aria-label="Find contacts" className="relative max-w-sm">
        <SearchIcon className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
        <Input type="search" value={typed} onChange={(event) => setTyped(event.target.value)} placeholder="Name, phone, email or PIN" aria-label="Search contacts" className="pl-8" />
      </div>
      <p aria-live="polite" data-slot="contacts-count" className="text-sm text-muted-foreground">
        {contacts.isSuccess && `${rows.length.toLocaleString(locale)} ${rows.length === 1 ? "contact" : "contacts"}`}
      </p>
      <DataGrid
        table={table}
        label="Contacts"
        height={640}
        search={false}
        viewOptions={false}
        loading={contacts.isPending}
        // A failed read is told by the error toast; the list does not claim the book is empty.
        empty={contacts.isError ? null : empty}
        onRowActivate={(row) => setOpenedId(row.original.id)}
        renderCard={(row) => <ContactCard row={row.original} money={money} kinds={!tab} owed={showOwed} owe={showOwe} onOpen={() => setOpenedId(row.original.id)} />}
      />
      {opened && <ContactSheet row={opened} money={money} offers={frame.offers} paymentRunsOff={frame.gate.modules.payment_runs === false} onClose={closeSheet} />}
      {adding && <ContactDialog kind={tabKind(tab) ?? "customer"} onSaved={(contact) => setOpenedId(contact.id)} onClose={() => setAdding(false)} />}
      {route.import && canAdd && <ContactsImportDialog side={importSide} onClose={closeImport} />}
      {importingDetails && <PaymentDetailsImportDialog locale={locale} onClose={() => setImportingDetails(false)} />}
    </section>
  );
}
