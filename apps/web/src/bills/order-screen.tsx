// Purchase orders: the order form (a draft is edited until approved), then approving,
// marking sent, receiving the goods in part or in full, billing what is received, and
// closing short or cancelling. The bill drafted from an order opens in the bill form,
// where issuing it shows the order's price and quantity differences.
import { useQuery } from "@tanstack/react-query";
import { Link, Navigate, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { useState } from "react";
import { useBookToday } from "@/page/book-today";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { useLeaveQuestion } from "@/page/leave-question";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import { Amount, Button, buttonClass, Card, CardContent, CardHeader, CardTitle, formatLongDate, Input, RetryAlert, Select, Spinner, Switch, Table, TableCell, TableHead, TableRow, Textarea, DatePicker } from "@/kit";
import { formMessage } from "@/notify/errors";
import { reportError, toast } from "@/notify/notify";
import { saveFile } from "@/files/save";
import { businessProfileQuery } from "@/books/book-reads";
import { core } from "@/wasm/core";
import { orderFileName, purchaseOrderPdf, type PurchaseOrderPaper } from "./order-pdf";
import { blankLine, isBlank, lineDraft, lineInput, ORDER_STATUS, type LineDraft } from "./bill-rules";
import { LineEditor } from "./line-editor";
import { orderQuery, type Bill, type GoodsReceipt, type PurchaseOrder } from "./records";
import { Labelled, Refusal, RefusalDialog, StatusBadge, useBookMoney } from "./shared";
import { SupplierField, useSupplierNames } from "./supplier-field";

function counter() {
  let next = 0;
  return () => `o${++next}`;
}

function Crumb() {
  return (
    <Link to={"/bills" as never} search={{ tab: "orders" } as never} className="hover:underline">
      Purchase orders
    </Link>
  );
}

/** Runs an engine write; its refusal is kept for the form, success is toasted. */
function useWrite() {
  const [refusal, setRefusal] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const write = async <T,>(work: () => Promise<T>, done: string): Promise<T | null> => {
    setBusy(true);
    setRefusal(null);
    try {
      const result = await work();
      await invalidateBooks();
      toast.success(done);
      return result;
    } catch (error) {
      setRefusal(formMessage(error));
      return null;
    } finally {
      setBusy(false);
    }
  };
  return { refusal, busy, write };
}

function OrderForm({ order, contactId }: { order?: PurchaseOrder; contactId?: string }) {
  const today = useBookToday();
  const navigate = useNavigate();
  const frame = useFrame();
  const { money } = useBookMoney();
  const [keys] = useState(counter);
  const [supplier, setSupplier] = useState<string | null>(order?.input.contactId ?? contactId ?? null);
  const [date, setDate] = useState(order?.input.date ?? today);
  const [expected, setExpected] = useState(order?.input.expectedDate ?? "");
  const [notes, setNotes] = useState(order?.input.notes ?? "");
  const [lines, setLines] = useState<LineDraft[]>(() => (order?.input.lines.length ? order.input.lines.map((line) => lineDraft(keys(), line)) : [blankLine(keys())]));
  const { refusal, busy, write } = useWrite();
  const input = () => ({
    contactId: supplier ?? "",
    date,
    ...(expected ? { expectedDate: expected } : {}),
    ...(notes.trim() ? { notes: notes.trim() } : {}),
    lines: lines.filter((line) => !isBlank(line)).map((line) => ({ ...lineInput(line), vatOverride: null, overrideNote: null })),
  });
  const save = async (approve: boolean) => {
    const saved = await write(async () => {
      const kept = (order ? await db.updatePurchaseOrder(order.id, input()) : await db.createPurchaseOrder(input())) as PurchaseOrder;
      return approve ? ((await db.approvePurchaseOrder(kept.id)) as PurchaseOrder) : kept;
    }, approve ? "Order approved" : "Order saved");
    if (!saved) return;
    leave.release();
    void navigate({ to: "/bills/orders/$id" as never, params: { id: saved.id } as never });
  };
  const title = order ? `Draft ${order.number}` : "New purchase order";
  // The order keeps its own fields rather than the kit's form, so what was typed
  // is compared with how the form opened to name it as unsaved.
  const typed = JSON.stringify([supplier, date, expected, notes, lines]);
  const [opened] = useState(typed);
  const leave = useLeaveQuestion(typed !== opened, { name: title });
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader title={title} breadcrumb={<Crumb />} />
      <form
        noValidate
        aria-label={title}
        className="flex flex-col gap-5"
        onSubmit={(event) => {
          event.preventDefault();
          void save(false);
        }}
      >
        <div className="grid gap-4 sm:grid-cols-2">
          <Labelled id="order-supplier" label="Supplier" className="sm:col-span-2">
            <SupplierField id="order-supplier" value={supplier} onChange={setSupplier} />
          </Labelled>
          <Labelled id="order-date" label="Order date">
            <DatePicker id="order-date" value={date} onValueChange={(next) => next && setDate(next)} />
          </Labelled>
          <Labelled id="order-expected" label="Expected by">
            <DatePicker id="order-expected" value={expected} onValueChange={(next) => next && setExpected(next)} />
          </Labelled>
        </div>
        <LineEditor lines={lines} onChange={setLines} money={money} newKey={keys} withOverride={false} />
        <Labelled id="order-notes" label="Notes">
          <Textarea id="order-notes" maxLength={4096} value={notes} onChange={(event) => setNotes(event.target.value)} />
        </Labelled>
        <Refusal message={refusal} />
        <div className="flex flex-wrap justify-end gap-2">
          <Link to={"/bills" as never} search={{ tab: "orders" } as never} className={buttonClass("ghost")}>
            Cancel
          </Link>
          <Button type="submit" variant="outline" disabled={busy}>
            Save draft
          </Button>
          {frame.offers("approvePurchaseOrder") && (
            <Button type="button" disabled={busy} onClick={() => void save(true)}>
              Approve
            </Button>
          )}
        </div>
      </form>
    </section>
  );
}

export function NewOrderScreen() {
  const route = useSearch({ strict: false }) as { contactId?: string; draft?: string };
  if (route.draft) return <Navigate to={"/bills/orders/$id" as never} params={{ id: route.draft } as never} replace />;
  return <OrderForm contactId={route.contactId} />;
}

export function OrderScreen() {
  const { id } = useParams({ strict: false }) as { id: string };
  const order = useQuery(orderQuery(id));
  if (!order.data) return order.isError ? <RetryAlert title="Couldn't open this order" onRetry={() => void order.refetch()} error={order.error} /> : <Spinner />;
  if (order.data.status === "draft") return <OrderForm key={order.data.id} order={order.data} />;
  return <OrderDetails order={order.data} />;
}


function ReceiveDialog({ order, onClose }: { order: PurchaseOrder; onClose: () => void }) {
  const today = useBookToday();
  const [date, setDate] = useState(today);
  const [note, setNote] = useState("");
  const [quantities, setQuantities] = useState(() => order.lines.map((line) => String(Math.max(0, line.quantity - line.receivedQuantity))));
  const [requestKey] = useState(() => crypto.randomUUID());
  const { refusal, busy, write } = useWrite();
  const submit = async () => {
    const lines = order.lines.flatMap((line, index) => {
      const typed = quantities[index]!.trim();
      return typed === "" || typed === "0" ? [] : [{ poLineId: line.id, quantity: Number.isFinite(Number(typed)) ? Number(typed) : typed }];
    });
    if (await write(() => db.receivePurchaseOrder({ poId: order.id, date, lines, requestKey, ...(note.trim() ? { note: note.trim() } : {}) }), "Goods received")) onClose();
  };
  return (
    <RefusalDialog title={`Receive goods on ${order.number}`} submitLabel="Receive" refusal={refusal} busy={busy} onSubmit={() => void submit()} onClose={onClose}>
      <Labelled id="receive-date" label="Received on">
        <DatePicker id="receive-date" value={date} onValueChange={(next) => next && setDate(next)} />
      </Labelled>
      {order.lines.map((line, index) => (
        <Labelled key={line.id} id={`receive-${index}`} label={`${line.description || `Line ${index + 1}`} (ordered ${line.quantity}, received ${line.receivedQuantity})`}>
          <Input id={`receive-${index}`} inputMode="decimal" value={quantities[index]} onChange={(event) => setQuantities(quantities.map((each, at) => (at === index ? event.target.value : each)))} />
        </Labelled>
      ))}
      <Labelled id="receive-note" label="Note">
        <Input id="receive-note" maxLength={4096} value={note} onChange={(event) => setNote(event.target.value)} />
      </Labelled>
    </RefusalDialog>
  );
}

const EVERYTHING = "everything";

function BillFromOrderDialog({ order, receipts, onClose }: { order: PurchaseOrder; receipts: readonly GoodsReceipt[]; onClose: () => void }) {
  const today = useBookToday();
  const { locale } = useBookMoney();
  const navigate = useNavigate();
  const [date, setDate] = useState(today);
  const [number, setNumber] = useState("");
  const [receipt, setReceipt] = useState(EVERYTHING);
  const { refusal, busy, write } = useWrite();
  const submit = async () => {
    const from = receipt === EVERYTHING ? {} : { receiptId: receipt };
    const bill = await write(
      async () => (await db.billFromPurchaseOrder({ poId: order.id, issueDate: date, ...from, ...(number.trim() ? { supplierNumber: number.trim() } : {}) })) as Bill,
      "Bill drafted from the order",
    );
    if (bill) void navigate({ to: "/bills/$id" as never, params: { id: bill.id } as never });
  };
  return (
    <RefusalDialog title={`Bill from ${order.number}`} submitLabel="Draft the bill" refusal={refusal} busy={busy} onSubmit={() => void submit()} onClose={onClose}>
      <Labelled id="order-bill-date" label="Bill date">
        <DatePicker id="order-bill-date" value={date} onValueChange={(next) => next && setDate(next)} />
      </Labelled>
      <Labelled id="order-bill-receipt" label="Bill for">
        <Select
          id="order-bill-receipt"
          aria-label="Bill for"
          items={[
            { value: EVERYTHING, label: "Everything not yet billed" },
            ...receipts.filter((each) => !each.reversalEntryId).map((each) => ({ value: each.id, label: `Goods received ${formatLongDate(each.date, locale)}` })),
          ]}
          value={receipt}
          onValueChange={setReceipt}
        />
      </Labelled>
      <Labelled id="order-bill-number" label="Supplier's invoice number">
        <Input id="order-bill-number" value={number} onChange={(event) => setNumber(event.target.value)} />
      </Labelled>
    </RefusalDialog>
  );
}

function CloseDialog({ order, onClose }: { order: PurchaseOrder; onClose: () => void }) {
  const [cancel, setCancel] = useState(false);
  const [reason, setReason] = useState("");
  const { refusal, busy, write } = useWrite();
  const submit = async () => {
    if (await write(() => db.closePurchaseOrder(order.id, cancel, reason), cancel ? "Order cancelled" : "Order closed")) onClose();
  };
  return (
    <RefusalDialog title={`Close ${order.number}`} submitLabel={cancel ? "Cancel order" : "Close short"} refusal={refusal} busy={busy} onSubmit={() => void submit()} onClose={onClose}>
      <label className="flex items-center gap-2 text-sm">
        <Switch checked={cancel} onCheckedChange={setCancel} aria-label="Cancel the whole order" />
        Cancel the whole order
      </label>
      <Labelled id="close-reason" label="Reason">
        <Input id="close-reason" maxLength={4096} value={reason} onChange={(event) => setReason(event.target.value)} />
      </Labelled>
    </RefusalDialog>
  );
}

type OrderDialog = "receive" | "bill" | "close" | null;

function OrderDetails({ order }: { order: PurchaseOrder }) {
  const frame = useFrame();
  const today = useBookToday();
  const { money, locale } = useBookMoney();
  const names = useSupplierNames();
  const [dialog, setDialog] = useState<OrderDialog>(null);
  const { refusal, busy, write } = useWrite();
  const receipts = useQuery({ queryKey: ["db", "listGoodsReceipts", order.id], queryFn: async () => ((await db.listGoodsReceipts(order.id)) ?? []) as GoodsReceipt[] });
  const receiving = ["sent", "partially_received", "received", "billed"].includes(order.status);
  const profile = useQuery(businessProfileQuery);
  // Laid out from the order as the engine holds it when asked for, with the supplier's
  // details as they stand then.
  const download = async () => {
    try {
      const paper = (await db.purchaseOrderPdf(order.id)) as PurchaseOrderPaper;
      const details = profile.data as { taxId?: string | null; phone?: string | null } | undefined;
      const bytes = purchaseOrderPdf(paper, {
        money,
        formatDate: (date) => formatLongDate(date, locale),
        businessTaxId: details?.taxId,
        businessPhone: details?.phone,
        price: core.saleTotals,
      });
      await saveFile(new Blob([bytes as BlobPart], { type: "application/pdf" }), orderFileName(paper), "pdf");
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
    }
  };
  const actions = (
    <>
      {frame.offers("purchaseOrderPdf") && (
        <Button size="sm" variant="outline" onClick={() => void download()}>
          Download PDF
        </Button>
      )}
      {order.status === "approved" && frame.offers("sendPurchaseOrder") && (
        <Button size="sm" disabled={busy} onClick={() => void write(() => db.sendPurchaseOrder(order.id), "Order marked sent")}>
          Mark sent
        </Button>
      )}
      {receiving && order.status !== "billed" && frame.offers("receivePurchaseOrder") && (
        <Button size="sm" variant="outline" onClick={() => setDialog("receive")}>
          Receive goods
        </Button>
      )}
      {(receiving || order.status === "closed") && frame.offers("billFromPurchaseOrder") && (
        <Button size="sm" onClick={() => setDialog("bill")}>
          Bill from order
        </Button>
      )}
      {!["closed", "cancelled", "billed"].includes(order.status) && frame.offers("closePurchaseOrder") && (
        <Button size="sm" variant="ghost" onClick={() => setDialog("close")}>
          Close or cancel
        </Button>
      )}
    </>
  );
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <PageHeader title={`${order.number} · ${names.get(order.input.contactId) ?? ""}`} breadcrumb={<Crumb />} actions={actions} />
      <div className="flex flex-wrap items-center gap-3 text-sm">
        <StatusBadge status={order.status} table={ORDER_STATUS} />
        <span>Ordered {formatLongDate(order.input.date, locale)}</span>
        {order.input.expectedDate && <span>Expected {formatLongDate(order.input.expectedDate, locale)}</span>}
        {order.note && <span className="text-muted-foreground">{order.note}</span>}
      </div>
      <Refusal message={refusal} />
      <Card>
        <CardContent className="overflow-x-auto">
          <Table aria-label="Order lines">
            <thead>
              <TableRow>
                <TableHead>Description</TableHead>
                <TableHead className="text-right">Ordered</TableHead>
                <TableHead className="text-right">Received</TableHead>
                <TableHead className="text-right">Billed</TableHead>
                <TableHead className="text-right">Unit price</TableHead>
              </TableRow>
            </thead>
            <tbody>
              {order.lines.map((line) => (
                <TableRow key={line.id}>
                  <TableCell>{line.description}</TableCell>
                  <TableCell className="text-right">{line.quantity}</TableCell>
                  <TableCell className="text-right">{line.receivedQuantity}</TableCell>
                  <TableCell className="text-right">{line.billedQuantity}</TableCell>
                  <TableCell className="text-right">
                    <Amount value={line.unitPrice} money={money} />
                  </TableCell>
                </TableRow>
              ))}
            </tbody>
          </Table>
          <p className="mt-3 text-right text-sm font-medium">
            Total <Amount value={order.total} money={money} />
          </p>
        </CardContent>
      </Card>
      {(receipts.data ?? []).length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle>Goods received</CardTitle>
          </CardHeader>
          <CardContent>
            <ul className="flex flex-col gap-2 text-sm">
              {receipts.data!.map((receipt) => (
                <li key={receipt.id} className="flex flex-wrap items-center gap-3">
                  <span>{formatLongDate(receipt.date, locale)}</span>
                  <span>{receipt.lines.map((line) => `${order.lines.find((each) => each.id === line.poLineId)?.description ?? ""} × ${line.quantity}`).join(", ")}</span>
                  {receipt.reversalEntryId ? (
                    <span className="text-muted-foreground">Undone</span>
                  ) : (
                    frame.offers("undoGoodsReceipt") && (
                      <Button size="xs" variant="ghost" disabled={busy} onClick={() => void write(() => db.undoGoodsReceipt(receipt.id, today, "Received in error"), "Receipt undone")}>
                        Undo
                      </Button>
                    )
                  )}
                </li>
              ))}
            </ul>
          </CardContent>
        </Card>
      )}
      {dialog === "receive" && <ReceiveDialog order={order} onClose={() => setDialog(null)} />}
      {dialog === "bill" && <BillFromOrderDialog order={order} receipts={receipts.data ?? []} onClose={() => setDialog(null)} />}
      {dialog === "close" && <CloseDialog order={order} onClose={() => setDialog(null)} />}
    </section>
  );
}
