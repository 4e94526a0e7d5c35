// The record form: money that came in or went out, in words a person who knows no
// book-keeping uses (how much, where the money is, what it was for), saved as one
// journal entry through `recordMoney`. Built afresh each time it opens.
import { useStore } from "@tanstack/react-form";
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useRef, useState, type ChangeEvent, type ReactNode } from "react";
import { db, methodServed } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import {
  Alert,
  AlertDescription,
  Button,
  Collapsible,
  DimensionPicker,
  EMPTY_DIMENSIONS,
  FieldDescription,
  FieldGroup,
  FieldRow,
  formatLongDate,
  localeForPack,
  makeMoney,
  normalizeDimensions,
  ResponsiveDialog,
  Select,
  Spinner,
  Switch,
  useAppForm,
  useConfirm,
  useLinkShown,
  useMethodsGranted,
  type DimensionValue,
  FieldError,
} from "@/kit";
import { reportError, toast } from "@/notify/notify";
import { accountsQuery, businessProfileQuery, companyQuery, metaQuery, useBookToday, type Company } from "../book-reads";
import {
  categoryOptions,
  friendlyName,
  groupedOptions,
  LAST_ACCOUNT_KEY,
  moneyAccounts,
  readRecent,
  recentKey,
  withRecent,
  type Account,
  type Direction,
} from "./categories";
import { contactKind, contactOptions, contactWrite, type Contact } from "./contacts";
import { normalizePin, pinProblem, PIN_MAX } from "@/packs/kra-pin";
import { prepareReceipt, ReceiptError, type PreparedReceipt } from "./receipt";
import { BillStillOpen, undoEntry } from "./undo-entry";
import { fillFromReading, fillMessage, qrPinOf, READABLE_PHOTOS, receiptReader, type FilledField } from "./receipt-reading";
import { isPayrollChoice, overOwedProblem, payrollChoices, salariesWarning, withPayrollChoices, type AdvanceEmployee, type PayrollChoice, type PayrollDueRow } from "./payroll-choices";
import { defaultVatOn, sentVat, vatDescription, vatSettings, type TaxClass, type VatSettings } from "./vat";

export interface RecordMoneyDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Money in unless said. */
  direction?: Direction;
}


/** The record form as a dialog; the frame's quick add and the money screen open it. */
export function RecordMoneyDialog({ open, onOpenChange, direction = "in" }: RecordMoneyDialogProps) {
  if (!open) return null;
  return <RecordMoneyLoader direction={direction} onOpenChange={onOpenChange} />;
}

function RecordMoneyLoader({ direction, onOpenChange }: { direction: Direction; onOpenChange: (open: boolean) => void }) {
  const company = useQuery(companyQuery);
  const accounts = useQuery(accountsQuery);
  const profile = useQuery(businessProfileQuery);
  const recentIn = useQuery(metaQuery(recentKey("in")));
  const recentOut = useQuery(metaQuery(recentKey("out")));
  const lastAccount = useQuery(metaQuery(LAST_ACCOUNT_KEY));
  const today = useBookToday();
  const evidenceServed = methodServed("setPurchaseEvidence");
  const listContactsServed = methodServed("listContacts");
  const upsertContactServed = methodServed("upsertContact");
  const stockServed = methodServed("stockTracked");
  const stock = useQuery({ queryKey: ["db", "stockTracked"], queryFn: async () => (await db.stockTracked()) === true, enabled: stockServed });
  const reads = [company, accounts, profile, recentIn, recentOut, lastAccount];
  const failed = reads.find((read) => read.isError);
  if (failed || reads.some((read) => read.isPending) || !today || !company.data) {
    return (
      <ResponsiveDialog open onOpenChange={onOpenChange} title={direction === "in" ? "Record money in" : "Record money out"}>
        {failed ? (
          <Alert variant="destructive">
            <AlertDescription>{failed.error instanceof Error ? failed.error.message : "Couldn't load this page"}</AlertDescription>
          </Alert>
        ) : (
          <div className="flex justify-center py-10">
            <Spinner />
          </div>
        )}
      </ResponsiveDialog>
    );
  }
  return (
    <RecordMoneyForm
      initialDirection={direction}
      onOpenChange={onOpenChange}
      company={company.data}
      accounts={accounts.data ?? []}
      vat={vatSettings({ packId: company.data.packId, vatRegistered: profile.data?.vatRegistered === true, today })}
      recent={{ in: readRecent(recentIn.data), out: readRecent(recentOut.data) }}
      lastAccountId={lastAccount.data ?? null}
      today={today}
      evidenceServed={evidenceServed}
      contactsServed={listContactsServed && upsertContactServed}
      stockTracked={stock.data === true}
    />
  );
}

interface FormValues {
  direction: Direction;
  amount: number | null;
  moneyAccountId: string;
  categoryId: string;
  date: string;
  note: string;
  contactId: string;
  /** A new contact's name while one is being added; null while choosing an existing one. */
  newContactName: string | null;
  newContactPhone: string;
  invoiceRef: string;
  supplierPin: string;
  taxClass: TaxClass;
  dims: DimensionValue;
}

const NOTE_MAX = 200;
const OVERDRAW_ASKED = new Set(["cash", "bank"]);
const CONTACT_NAME_MAX = 120;
const CONTACT_PHONE_MAX = 30;
const INVOICE_REF_MAX = 40;

function defaultMoneyAccount(accounts: Account[], lastId: string | null, kenyan: boolean): string {
  if (lastId && accounts.some((account) => account.id === lastId)) return lastId;
  if (kenyan) {
    const mobile = accounts.find((account) => account.role === "mobileMoney");
    if (mobile) return mobile.id;
  }
  return accounts[0]?.id ?? "";
}

interface FormProps {
  initialDirection: Direction;
  onOpenChange: (open: boolean) => void;
  company: Company;
  accounts: Account[];
  vat: VatSettings;
  recent: Record<Direction, string[]>;
  lastAccountId: string | null;
  today: string;
  evidenceServed: boolean;
  contactsServed: boolean;
  stockTracked: boolean;
}

function RecordMoneyForm({ initialDirection, onOpenChange, company, accounts, vat, recent, lastAccountId, today, evidenceServed, contactsServed, stockTracked }: FormProps) {
  const money = makeMoney(company.currency, localeForPack(company.packId));
  const kenyan = company.packId.toLowerCase() === "ke";
  const places = moneyAccounts(accounts);
  const [vatTouched, setVatTouched] = useState<boolean | null>(null);
  const [receipt, setReceipt] = useState<PreparedReceipt | null>(null);
  const [receiptProblem, setReceiptProblem] = useState<string | null>(null);
  const [preparing, setPreparing] = useState(false);
  const [etimsOpen, setEtimsOpen] = useState(false);
  const [recentLists, setRecentLists] = useState(recent);
  // The photo as chosen, which the receipt reader is sent, and what its reading filled.
  const [original, setOriginal] = useState<Blob | null>(null);
  const [reading, setReading] = useState(false);
  const [readingMessage, setReadingMessage] = useState<string | null>(null);
  const [marked, setMarked] = useState<ReadonlySet<FilledField>>(new Set());
  const [pinFromQr, setPinFromQr] = useState(false);
  const [currencyWarning, setCurrencyWarning] = useState<string | null>(null);
  const edited = useRef(new Set<FilledField>());
  const filling = useRef(false);
  const { ask, element: question } = useConfirm();

  const blank = (keep: Partial<FormValues> = {}): FormValues => ({
    direction: initialDirection,
    amount: null,
    moneyAccountId: defaultMoneyAccount(places, lastAccountId, kenyan),
    categoryId: "",
    date: today,
    note: "",
    contactId: "",
    newContactName: null,
    newContactPhone: "",
    invoiceRef: "",
    supplierPin: "",
    taxClass: "standard",
    dims: { ...EMPTY_DIMENSIONS },
    ...keep,
  });

  const forgetReading = () => {
    setReadingMessage(null);
    setMarked(new Set());
    setPinFromQr(false);
    setCurrencyWarning(null);
  };
  const forgetReceipt = () => {
    if (receipt?.previewUrl) URL.revokeObjectURL(receipt.previewUrl);
    setReceipt(null);
    setReceiptProblem(null);
    setOriginal(null);
    forgetReading();
  };
  // A field the person changes is theirs: a reading leaves it alone and no longer marks it.
  const userEdit = (field: FilledField) => {
    if (filling.current) return;
    edited.current.add(field);
    setMarked((now) => (now.has(field) ? new Set([...now].filter((one) => one !== field)) : now));
    if (field === "supplierPin") setPinFromQr(false);
  };

  const form = useAppForm({
    defaultValues: blank(),
    onSubmitMeta: { another: false },
    onSubmit: async ({ value, meta, formApi }) => {
      if (value.amount === null) return;
      const saved = await save(value);
      if (!saved) return;
      forgetReceipt();
      setVatTouched(null);
      setEtimsOpen(false);
      if (meta.another) {
        formApi.reset(blank({ direction: value.direction, moneyAccountId: value.moneyAccountId, date: value.date }));
      } else {
        onOpenChange(false);
      }
    },
  });
  // The purchase documents' undo only where this user may reach the purchases.
  const billsUndo = useMethodsGranted(["listBills", "voidBill"]);
  const paymentsUndo = useMethodsGranted(["listSupplierPayments", "undoBillPayment"]);
  const undoGate: Record<string, boolean> = { listBills: billsUndo, voidBill: billsUndo, listSupplierPayments: paymentsUndo, undoBillPayment: paymentsUndo };
  const values = useStore(form.store, (state) => state.values);
  const dirty = useStore(form.store, (state) => state.isDirty);
  const contacts = useQuery({
    queryKey: ["db", "contacts"],
    queryFn: async () => ((await db.listContacts()) ?? []) as Contact[],
    enabled: contactsServed,
  });
  const submitting = useStore(form.store, (state) => state.isSubmitting);

  const out = values.direction === "out";
  // Payroll's own payments, offered in a Kenyan book's money out where the user may make them.
  const maySettle = useMethodsGranted(["payrollDue", "settlePayroll"]) && kenyan;
  const mayAdvance = useMethodsGranted(["employees", "recordSalaryAdvance"]) && kenyan;
  const dues = useQuery({ queryKey: ["db", "payrollDue"], queryFn: async () => ((await db.payrollDue()) ?? []) as PayrollDueRow[], enabled: maySettle && out, meta: { inlineError: true } });
  const staff = useQuery({ queryKey: ["db", "payroll", "employees"], queryFn: async () => ((await db.employees()) ?? []) as AdvanceEmployee[], enabled: mayAdvance && out, meta: { inlineError: true } });
  const choices = out ? payrollChoices(maySettle ? (dues.data ?? []) : [], mayAdvance ? (staff.data ?? []) : [], money, today) : [];
  const choice: PayrollChoice | undefined = isPayrollChoice(values.categoryId) ? choices.find((candidate) => candidate.key === values.categoryId) : undefined;
  const options = categoryOptions(accounts, values.direction, { moneyAccountId: values.moneyAccountId, stockTracked });
  const category = accounts.find((account) => account.id === values.categoryId);
  const categoryLabel = options.find((option) => option.accountId === values.categoryId)?.label ?? "";
  const pin = normalizePin(values.supplierPin);
  const showEtims = kenyan && out && evidenceServed;
  const hasEvidence = showEtims && (pin !== "" || values.invoiceRef.trim() !== "");
  const contactList = contacts.data ?? [];
  const salaries = out ? salariesWarning(category, choices, maySettle ? (dues.data ?? []) : [], money) : null;
  const noteProblem = overOwedProblem(choice, values.amount, values.note, money);
  const vatOn = vatTouched ?? defaultVatOn({ registered: vat.registered, category, direction: values.direction, hasEvidence });
  const vatClass = vat.classes.find((option) => option.value === values.taxClass) ?? vat.classes[0];

  // As the till asks before it sells stock it does not have: cash or a bank account cannot
  // go below nothing (an overdraft is a loan account of its own), so paying out past what
  // one holds is most often a slip, and the person confirms it first.
  async function overdrawConfirmed(value: FormValues): Promise<boolean> {
    const place = places.find((account) => account.id === value.moneyAccountId);
    if (value.direction !== "out" || !place || !OVERDRAW_ASKED.has(place.role ?? "") || !methodServed("balances")) return true;
    let rows: { accountId: string; signed: number }[];
    try {
      rows = ((await db.balances({ to: value.date })) ?? []) as typeof rows;
    } catch {
      // Someone who may record money but not read the reports saves without the question.
      return true;
    }
    const left = (rows.find((row) => row.accountId === place.id)?.signed ?? 0) - value.amount!;
    if (left >= 0) return true;
    return ask({
      title: "Pay out more than this account holds?",
      description: `This leaves ${friendlyName(place.name)} at ${money(left)} on ${formatLongDate(value.date, localeForPack(company.packId))}.`,
      confirmLabel: "Save anyway",
      cancelLabel: "Go back",
    });
  }

  // A payroll choice is paid through payroll; its receipt goes on the entry payroll posted.
  async function savePayroll(value: FormValues, chosen: PayrollChoice): Promise<boolean> {
    if (overOwedProblem(chosen, value.amount, value.note, money)) return false;
    try {
      if (!(await overdrawConfirmed(value))) return false;
      const note = value.note.trim();
      const amount = value.amount!;
      let entryId: string;
      let undoIt: () => Promise<unknown>;
      if (chosen.kind === "advance") {
        const advance = (await db.recordSalaryAdvance({ employeeId: chosen.employeeId, amount, moneyAccountId: value.moneyAccountId, date: value.date, ...(note ? { note } : {}) })) as { id: string; entryId: string };
        entryId = advance.entryId;
        undoIt = () => db.undoSalaryAdvance(advance.id, value.date, null);
      } else {
        const settled = (await db.settlePayroll({
          ...(chosen.runId ? { runId: chosen.runId } : { period: chosen.period }),
          payee: chosen.payee,
          amount,
          moneyAccountId: value.moneyAccountId,
          date: value.date,
          ...(note ? { note } : {}),
        })) as { entryId: string; payments: { id: string }[] };
        entryId = settled.entryId;
        // One payment stands for the settlement's entry: undoing it takes back what the entry paid.
        undoIt = () => db.undoPayrollPayment(settled.payments[0]!.id, value.date);
      }
      if (receipt) {
        try {
          await db.addAttachment({ mime: receipt.mime, bytes: receipt.bytes, entryId });
        } catch (error) {
          // The payment stands; only the photo did not go with it.
          reportError(error, { source: "operation", operation: "save" });
        }
      }
      toast.info(`Saved: ${money(amount)} · ${chosen.label}`, {
        action: {
          label: "Undo",
          onClick: () =>
            void undoIt()
              .then(() => toast.info("Entry cancelled"))
              .catch((error: unknown) => reportError(error, { source: "operation", operation: "save" }))
              .finally(() => void invalidateBooks()),
        },
      });
      await remember(value);
      void invalidateBooks();
      return true;
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
      return false;
    }
  }

  async function save(value: FormValues): Promise<boolean> {
    const chosen = isPayrollChoice(value.categoryId) ? choices.find((candidate) => candidate.key === value.categoryId) : undefined;
    if (chosen) return savePayroll(value, chosen);
    let attachmentId: string | null = null;
    try {
      if (!(await overdrawConfirmed(value))) return false;
      const valuePin = normalizePin(value.supplierPin);
      const existing = contactList.find((contact) => contact.id === value.contactId);
      let contactId = value.newContactName === null ? value.contactId || null : null;
      let contactName = value.newContactName?.trim() || existing?.name || "";
      const write = contactsServed ? contactWrite(value.direction, { newName: value.newContactName, newPhone: value.newContactPhone, existing, pin: valuePin }) : null;
      if (write) {
        const saved = (await db.upsertContact(write)) as { id: string; name: string };
        contactId = saved.id;
        contactName = saved.name;
        if (value.newContactName !== null) {
          form.setFieldValue("contactId", saved.id);
          form.setFieldValue("newContactName", null);
        }
        void contacts.refetch();
      }
      if (receipt) attachmentId = ((await db.addAttachment({ mime: receipt.mime, bytes: receipt.bytes })) as { id: string }).id;
      const memo = value.note.trim();
      const dims = normalizeDimensions(value.dims);
      const invoiceRef = value.invoiceRef.trim();
      const withEvidence = showEtims && value.direction === "out" && (contactName !== "" || valuePin !== "" || invoiceRef !== "");
      const entry = (await db.recordMoney({
        direction: value.direction,
        amount: value.amount,
        moneyAccountId: value.moneyAccountId,
        categoryAccountId: value.categoryId,
        date: value.date,
        contactId,
        vat: sentVat(vat, vatOn, value.taxClass),
        ...(memo ? { memo } : {}),
        ...(withEvidence ? { evidence: { supplierName: contactName || null, supplierTaxId: valuePin || null, invoiceRef: invoiceRef || null } } : {}),
        ...(attachmentId ? { attachmentIds: [attachmentId] } : {}),
        ...(dims ? { dims } : {}),
      })) as { id: string };
      const label = memo || categoryLabel;
      toast.info(`Saved: ${money(value.amount!)} · ${label}`, {
        action: { label: "Undo", onClick: () => void undo(entry.id, value.date) },
      });
      await remember(value);
      void invalidateBooks();
      return true;
    } catch (error) {
      if (attachmentId) void db.deleteAttachment(attachmentId).catch(() => {});
      reportError(error, { source: "operation", operation: "save" });
      return false;
    }
  }

  async function remember(value: FormValues) {
    // The recent lists hold accounts of the chart; a payroll choice is not one.
    const list = isPayrollChoice(value.categoryId) ? recentLists[value.direction] : withRecent(recentLists[value.direction], value.categoryId);
    setRecentLists({ ...recentLists, [value.direction]: list });
    try {
      await db.setMeta(recentKey(value.direction), JSON.stringify(list));
      await db.setMeta(LAST_ACCOUNT_KEY, value.moneyAccountId);
      if (value.direction === "in") await db.setMeta("checklist.sale", "true");
    } catch {
      // The recent lists only order the picker; a failure to keep them loses nothing.
    }
  }

  // As the money screen cancels an entry: a purchase with its eTIMS invoice was saved as a
  // bill paid from the money account, which only the bill's own undo takes back.
  async function undo(entryId: string, date: string) {
    try {
      await undoEntry({ entryId, date }, { offers: (method) => (method in undoGate ? undoGate[method]! : methodServed(method)) });
      toast.info("Entry cancelled");
    } catch (error) {
      if (error instanceof BillStillOpen) toast.warning(error.message, { description: error.reason, timeout: 0 });
      else reportError(error, { source: "operation", operation: "save" });
    }
    void invalidateBooks();
  }

  async function attach(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (!file) return;
    setPreparing(true);
    setReceiptProblem(null);
    try {
      const prepared = await prepareReceipt(file);
      forgetReceipt();
      setReceipt(prepared);
      setOriginal(READABLE_PHOTOS.has(file.type) ? file : null);
    } catch (error) {
      setReceiptProblem(error instanceof ReceiptError ? error.message : "Could not read this photo");
    } finally {
      setPreparing(false);
    }
  }

  async function fillFromPhoto() {
    const read = receiptReader();
    if (!read || !original) return;
    setReading(true);
    forgetReading();
    try {
      const [answer, qrPin] = await Promise.all([read(original), kenyan ? qrPinOf(original) : Promise.resolve(null)]);
      const fill = fillFromReading(answer, { currency: money.currency, kenyan, places, contacts: contactList, qrPin, edited: edited.current });
      filling.current = true;
      try {
        for (const [field, value] of Object.entries(fill.values) as [FilledField, string | number][]) {
          if (field === "contactId") form.setFieldValue("newContactName", null);
          form.setFieldValue(field, value as never);
        }
      } finally {
        filling.current = false;
      }
      if (fill.values.supplierPin || fill.values.invoiceRef) setEtimsOpen(true);
      setMarked(fill.marked);
      setPinFromQr(fill.pinFromQr);
      setCurrencyWarning(fill.currencyWarning);
      setReadingMessage(fillMessage(fill));
    } catch (error) {
      setReadingMessage(error instanceof Error && error.message ? error.message : "Couldn't read this receipt. Fill it in by hand.");
    } finally {
      setReading(false);
    }
  }
  const checkThis = (field: FilledField) =>
    marked.has(field) ? (
      <p className="-mt-2 text-xs font-medium text-amber-700" data-slot="check-this" data-field={field}>
        Check this
      </p>
    ) : null;

  const noPlaces = places.length === 0;
  const footer = (
    <form.AppForm>
      <form.SubmitButton variant="outline" submitMeta={{ another: true }} disabled={noPlaces} pendingLabel="Saving…">
        Save &amp; add another
      </form.SubmitButton>
      <form.SubmitButton disabled={noPlaces} pendingLabel="Saving…">
        Save to my books
      </form.SubmitButton>
    </form.AppForm>
  );

  // Escape, a click outside, the close button or Cancel would drop what was typed: the
  // dialog asks first.
  const dismiss = (next: boolean) => {
    if (!submitting) onOpenChange(next);
  };

  return (
    <ResponsiveDialog
      open
      onOpenChange={dismiss}
      dismissible={!submitting}
      unsaved={dirty}
      title={out ? "Record money out" : "Record money in"}
      footer={footer}
    >
      <form.AppForm>
        <form.Form aria-label={out ? "Record money out" : "Record money in"}>
          <FieldGroup>
            <form.AppField
              name="direction"
              listeners={{
                onChange: () => {
                  form.setFieldValue("categoryId", "");
                  form.setFieldValue("contactId", "");
                  setEtimsOpen(false);
                  setVatTouched(null);
                  forgetReading();
                },
              }}
            >
              {(field) => (
                <field.ChoiceField
                  label="Money in or out?"
                  hideLabel
                  options={[
                    { value: "in", label: "Money in" },
                    { value: "out", label: "Money out" },
                  ]}
                />
              )}
            </form.AppField>

            <form.AppField
              name="amount"
              listeners={{ onChange: () => userEdit("amount") }}
              validators={{
                onChange: ({ value }) => (value === null ? "Enter how much" : value <= 0 ? "Enter an amount greater than zero" : undefined),
              }}
            >
              {(field) => (
                <field.MoneyField
                  label="How much?"
                  currency={money.currency.symbol}
                  parse={money.parse}
                  format={money.plain}
                  placeholder="0"
                  autoFocus
                />
              )}
            </form.AppField>
            {checkThis("amount")}
            {currencyWarning && (
              <Alert variant="warning" data-slot="receipt-currency">
                <AlertDescription>{currencyWarning}</AlertDescription>
              </Alert>
            )}

            {noPlaces ? (
              <Alert variant="warning">
                <AlertDescription>Add a money account (Cash, M-PESA or Bank) in Settings first.</AlertDescription>
              </Alert>
            ) : (
              <form.AppField
                name="moneyAccountId"
                validators={{ onChange: ({ value }) => (value ? undefined : "Choose where the money is") }}
                listeners={{
                  onChange: ({ value }) => {
                    userEdit("moneyAccountId");
                    if (value && value === form.getFieldValue("categoryId")) form.setFieldValue("categoryId", "");
                  },
                }}
              >
                {(field) => (
                  <field.SelectField
                    label={out ? "Paid with" : "Received into"}
                    options={places.map((account) => ({ value: account.id, label: friendlyName(account.name) }))}
                  />
                )}
              </form.AppField>
            )}
            {checkThis("moneyAccountId")}

            <form.AppField
              name="categoryId"
              validators={{ onChange: ({ value }) => (value ? undefined : "Choose what it was for.") }}
              listeners={{
                onChange: ({ value }) => {
                  const picked = choices.find((candidate) => candidate.key === value);
                  if (picked?.owed && form.getFieldValue("amount") === null) form.setFieldValue("amount", picked.owed);
                },
              }}
            >
              {(field) => (
                <field.ComboboxField
                  label="What was it for?"
                  options={withPayrollChoices(groupedOptions(options, values.direction, recentLists[values.direction]), choices)}
                  placeholder="Choose a category"
                  searchPlaceholder="Search categories"
                  emptyText="No category matches. Try another word."
                />
              )}
            </form.AppField>

            {salaries && (
              <Alert variant="warning" data-slot="salaries-warning">
                <AlertDescription>
                  {salaries.text}{" "}
                  <button type="button" className="font-medium underline underline-offset-2" onClick={() => form.setFieldValue("categoryId", salaries.key)}>
                    Record as payroll payment
                  </button>
                </AlertDescription>
              </Alert>
            )}

            {vat.registered && vatClass && !choice && (
              <VatSection
                on={vatOn}
                onChange={(next) => setVatTouched(next)}
                classes={vat}
                taxClass={values.taxClass}
                onClass={(next) => form.setFieldValue("taxClass", next)}
                description={vatDescription(vatClass, values.amount, money)}
                claimWarning={showEtims && !hasEvidence}
                onOpenEtims={() => setEtimsOpen(true)}
              />
            )}

            <FieldRow>
              <form.AppField name="date" validators={{ onChange: ({ value }) => (value ? undefined : "Choose the date") }}>
                {(field) => <field.DateField label="Date" />}
              </form.AppField>
              <form.AppField
                name="note"
                listeners={{ onChange: () => userEdit("note") }}
                validators={{ onChange: ({ value }) => (value.length > NOTE_MAX ? `Keep the note under ${NOTE_MAX} characters` : undefined) }}
              >
                {(field) => (
                  <field.TextField label="Note" optional={!noteProblem} maxLength={NOTE_MAX} placeholder={out ? "e.g. Matatu to town" : "e.g. Sold 2 bags of flour"} />
                )}
              </form.AppField>
            </FieldRow>
            {noteProblem && <FieldError messages={[noteProblem]} />}
            {checkThis("note")}

            {contactsServed && !choice && (
              <ContactSection
                direction={values.direction}
                adding={values.newContactName !== null}
                onAdd={(adding) => form.setFieldValue("newContactName", adding ? "" : null)}
                onRecordOnInvoice={() => onOpenChange(false)}
                fields={
                  values.newContactName !== null ? (
                    <FieldRow>
                      <form.AppField name="newContactName" listeners={{ onChange: () => userEdit("newContactName") }}>
                        {(field) => <field.TextField label={`${values.direction === "in" ? "New customer" : "New supplier"}: Name`} maxLength={CONTACT_NAME_MAX} />}
                      </form.AppField>
                      <form.AppField name="newContactPhone">
                        {(field) => <field.TextField label="Phone" optional type="tel" maxLength={CONTACT_PHONE_MAX} />}
                      </form.AppField>
                    </FieldRow>
                  ) : (
                    <form.AppField
                      name="contactId"
                      listeners={{
                        onChange: ({ value }) => {
                          userEdit("contactId");
                          const chosen = contactList.find((contact) => contact.id === value);
                          if (chosen?.taxId && !form.getFieldValue("supplierPin")) form.setFieldValue("supplierPin", chosen.taxId);
                        },
                      }}
                    >
                      {(field) => (
                        <field.ComboboxField
                          label={values.direction === "in" ? "Customer" : "Supplier"}
                          optional
                          options={contactOptions(contactList, values.direction)}
                          placeholder={values.direction === "in" ? "Choose a customer" : "Choose a supplier"}
                          searchPlaceholder="Search by name or phone"
                          emptyText="No one with that name yet."
                        />
                      )}
                    </form.AppField>
                  )
                }
              />
            )}

            {(checkThis("contactId") ?? checkThis("newContactName"))}
            {!choice && <DimensionPicker value={values.dims} onChange={(dims) => form.setFieldValue("dims", dims)} autoDefault />}

            <ReceiptSection
              out={out}
              receipt={receipt}
              problem={receiptProblem}
              preparing={preparing}
              onFile={attach}
              onRemove={forgetReceipt}
              reading={reading}
              readingMessage={readingMessage}
              onRead={out && original && receiptReader() ? () => void fillFromPhoto() : undefined}
            />

            {showEtims && !choice && (
              <Collapsible open={etimsOpen} onOpenChange={setEtimsOpen} trigger="eTIMS invoice no. and supplier PIN">
                <div className="flex flex-col gap-4 pt-3">
                  <FieldDescription>
                    From 2026, KRA only allows expenses backed by an eTIMS invoice with your KRA PIN on it. Ask the seller for one and note it here.
                  </FieldDescription>
                  <form.AppField name="invoiceRef" listeners={{ onChange: () => userEdit("invoiceRef") }}>
                    {(field) => <field.TextField label="eTIMS invoice number" optional maxLength={INVOICE_REF_MAX} placeholder="e.g. 0040123450000012345" />}
                  </form.AppField>
                  {checkThis("invoiceRef")}
                  <form.AppField
                    name="supplierPin"
                    listeners={{ onChange: () => userEdit("supplierPin") }}
                    validators={{
                      onChange: ({ value }) => pinProblem(value) ?? undefined,
                    }}
                  >
                    {(field) => <field.TextField label="Supplier's KRA PIN" optional maxLength={PIN_MAX} placeholder="e.g. P051234567X" />}
                  </form.AppField>
                  {pinFromQr && (
                    <p className="-mt-2 text-xs text-muted-foreground" data-slot="pin-from-qr">
                      From the eTIMS QR
                    </p>
                  )}
                  {checkThis("supplierPin")}
                </div>
              </Collapsible>
            )}
          </FieldGroup>
        </form.Form>
      </form.AppForm>
      {question}
    </ResponsiveDialog>
  );
}

function ContactSection({
  direction,
  adding,
  onAdd,
  onRecordOnInvoice,
  fields,
}: {
  direction: Direction;
  adding: boolean;
  onAdd: (adding: boolean) => void;
  onRecordOnInvoice: () => void;
  fields: ReactNode;
}) {
  const kind = contactKind(direction);
  const shown = useLinkShown();
  return (
    <div className="flex flex-col gap-2" data-slot="contact">
      {fields}
      <button type="button" className="w-fit text-sm font-medium underline underline-offset-2" onClick={() => onAdd(!adding)}>
        {adding ? "Choose an existing one" : kind === "customer" ? "New customer" : "New supplier"}
      </button>
      {direction === "in" && shown("/contacts") && (
        <p className="text-sm text-muted-foreground">
          Customer paying an invoice?{" "}
          <Link to={"/contacts" as never} search={{ tab: "owed" } as never} className="font-medium text-foreground underline underline-offset-2" onClick={onRecordOnInvoice}>
            Record it on the invoice
          </Link>{" "}
          so it comes off what they owe.
        </p>
      )}
    </div>
  );
}

function VatSection({
  on,
  onChange,
  classes,
  taxClass,
  onClass,
  description,
  claimWarning,
  onOpenEtims,
}: {
  on: boolean;
  onChange: (on: boolean) => void;
  classes: VatSettings;
  taxClass: TaxClass;
  onClass: (taxClass: TaxClass) => void;
  description: string;
  claimWarning: boolean;
  onOpenEtims: () => void;
}) {
  const [changing, setChanging] = useState(false);
  return (
    <div className="flex flex-col gap-2" data-slot="vat-section">
      <div className="flex items-center justify-between gap-3">
        <span id="vat-included-label" className="text-sm font-medium">
          VAT included
        </span>
        <Switch aria-labelledby="vat-included-label" checked={on} onCheckedChange={onChange} />
      </div>
      {on && (
        <div className="flex flex-col gap-2 text-sm text-muted-foreground">
          <p>
            {description}{" "}
            <button type="button" className="font-medium text-foreground underline underline-offset-2" onClick={() => setChanging(true)}>
              Change rate
            </button>
          </p>
          {changing && (
            <div className="flex flex-col gap-1">
              <span id="vat-rate-label">VAT rate</span>
              <Select
                aria-labelledby="vat-rate-label"
                items={classes.classes.map((option) => ({ value: option.value, label: option.label }))}
                value={taxClass}
                onValueChange={(next) => onClass(next as TaxClass)}
              />
            </div>
          )}
          {claimWarning && (
            <button type="button" className="w-fit text-left font-medium text-amber-700 underline underline-offset-2" onClick={onOpenEtims}>
              Add the eTIMS invoice number to claim this VAT
            </button>
          )}
        </div>
      )}
    </div>
  );
}

function ReceiptSection({
  out,
  receipt,
  problem,
  preparing,
  onFile,
  onRemove,
  reading,
  readingMessage,
  onRead,
}: {
  out: boolean;
  receipt: PreparedReceipt | null;
  problem: string | null;
  preparing: boolean;
  onFile: (event: ChangeEvent<HTMLInputElement>) => void;
  onRemove: () => void;
  reading: boolean;
  readingMessage: string | null;
  /** Offered for a photo of money out where the receipt reader is there. */
  onRead?: () => void;
}) {
  const camera = useRef<HTMLInputElement>(null);
  const chooser = useRef<HTMLInputElement>(null);
  return (
    <div className="flex flex-col gap-2" data-slot="receipt">
      <input ref={camera} type="file" accept="image/*" capture="environment" className="sr-only" tabIndex={-1} aria-hidden onChange={onFile} />
      <input ref={chooser} type="file" accept="image/*,application/pdf" className="sr-only" tabIndex={-1} aria-hidden onChange={onFile} />
      {receipt ? (
        <div className="flex items-center gap-3 rounded-md border p-2">
          {receipt.previewUrl ? (
            <img src={receipt.previewUrl} alt="" className="size-12 rounded object-cover" />
          ) : (
            <span aria-hidden className="flex size-12 items-center justify-center rounded bg-muted text-xs font-medium">
              PDF
            </span>
          )}
          <span className="flex-1 text-sm">Receipt photo added</span>
          {onRead && (
            <Button variant="outline" size="sm" disabled={reading} onClick={onRead}>
              Fill in from photo
            </Button>
          )}
          <Button variant="ghost" size="sm" onClick={onRemove}>
            Remove photo
          </Button>
        </div>
      ) : preparing ? (
        <p className="flex items-center gap-2 text-sm text-muted-foreground">
          <Spinner decorative /> Adding photo…
        </p>
      ) : (
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" size="sm" onClick={() => camera.current?.click()}>
            {out ? "Snap receipt" : "Add a photo"}
          </Button>
          <Button variant="ghost" size="sm" onClick={() => chooser.current?.click()}>
            Choose a photo
          </Button>
        </div>
      )}
      {reading ? (
        <p className="flex items-center gap-2 text-sm text-muted-foreground" data-slot="receipt-reading">
          <Spinner decorative /> Reading the receipt…
        </p>
      ) : (
        readingMessage && (
          <p className="text-sm" data-slot="receipt-reading">
            {readingMessage}
          </p>
        )
      )}
      {problem && <FieldError messages={[problem]} />}
    </div>
  );
}
