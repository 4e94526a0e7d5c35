// One transfer: its route, status and note, the engine's warnings, its lines with what
// arrived and what is still on the road, its history newest first, and the actions its
// status allows the user.
import { useState } from "react";
import {
  Alert,
  AlertDescription,
  Badge,
  Button,
  formatDay,
  RetryAlert,
  Sheet,
  SheetContent,
  SheetDescription,
  SheetTitle,
  Skeleton,
  Table,
  TableCell,
  TableHead,
  TableRow,
  useMethodsAllowed,
} from "@/kit";
import { useBookToday } from "@/page/book-today";
import { formatQuantity } from "@/stock-common/stock-model";
import { TRANSFER_WORDS as W } from "@/stock-common/stock-words";

import { CancelDialog, ReceiveDialog, SendDialog, UndoDialog } from "./transfer-actions";
import { useTransfer } from "./transfer-data";
import { EVENT_WORDS, shownStatus, STATUS_LOOKS, undoableEvent, undoLabel, withUnit, type StockTransfer, type TransferItem } from "./transfer-rules";

export interface TransferSheetProps {
  transferId: string;
  nameOf: (locationId: string) => string;
  items: ReadonlyMap<string, TransferItem>;
  onEdit: (transfer: StockTransfer) => void;
  onClose: () => void;
}

type Open = "send" | "receive" | "undo" | "cancel" | null;

export function StatusBadge({ transfer }: { transfer: Pick<StockTransfer, "status" | "lines"> }) {
  const look = STATUS_LOOKS[shownStatus(transfer)];
  return (
    <Badge variant={look.style} help={look.help ?? undefined}>
      {look.label}
    </Badge>
  );
}

export function TransferSheet({ transferId, nameOf, items, onEdit, onClose }: TransferSheetProps) {
  const today = useBookToday();
  const read = useTransfer(transferId);
  const [open, setOpen] = useState<Open>(null);
  const may = {
    send: useMethodsAllowed("sendStockTransfer"),
    save: useMethodsAllowed("saveStockTransfer"),
    cancel: useMethodsAllowed("cancelStockTransfer"),
    receive: useMethodsAllowed("receiveStockTransfer"),
    undo: useMethodsAllowed("reverseStockTransferEvent"),
  };
  const transfer = read.data;
  const itemName = (itemId: string) => items.get(itemId)?.name ?? W.unknownItem;
  const unitOf = (itemId: string) => items.get(itemId)?.unit ?? "";
  const undoable = transfer ? undoableEvent(transfer) : null;
  const title = transfer ? W.route(nameOf(transfer.fromLocationId), nameOf(transfer.toLocationId)) : W.title;

  const actions = (transfer: StockTransfer) => {
    const shown: { label: string; onClick: () => void; variant?: "outline" | "destructive" }[] = [];
    if (transfer.status === "draft") {
      if (may.send) shown.push({ label: W.send, onClick: () => setOpen("send") });
      if (may.save) shown.push({ label: W.edit, onClick: () => onEdit(transfer), variant: "outline" });
      if (may.cancel) shown.push({ label: W.cancelTransfer, onClick: () => setOpen("cancel"), variant: "outline" });
    }
    if (transfer.status === "sent" && may.receive) shown.push({ label: W.receive, onClick: () => setOpen("receive") });
    if ((transfer.status === "sent" || transfer.status === "received") && undoable && may.undo) {
      shown.push({ label: undoLabel(undoable), onClick: () => setOpen("undo"), variant: "outline" });
    }
    return shown;
  };

  const shipped = transfer && transfer.status !== "draft" && transfer.status !== "cancelled";
  const history = transfer ? [...transfer.events].reverse() : [];

  return (
    <Sheet open onOpenChange={(next) => !next && open === null && onClose()}>
      <SheetContent className="w-full overflow-y-auto p-6 sm:max-w-xl" aria-label={title}>
        <SheetTitle className="pr-8 break-words">{title}</SheetTitle>
        {read.isPending && <Skeleton className="h-40 w-full" />}
        {read.isError && <RetryAlert title={W.loadFailed} onRetry={() => void read.refetch()} error={read.error} />}
        {transfer && (
          <>
            <SheetDescription className="flex flex-wrap items-center gap-2">
              <StatusBadge transfer={transfer} />
              {transfer.note && <span className="break-words">{transfer.note}</span>}
            </SheetDescription>
            {transfer.warnings.map((warning) => (
              <Alert key={warning} variant="warning">
                <AlertDescription>{warning}</AlertDescription>
              </Alert>
            ))}
            <div className="flex flex-wrap gap-2">
              {actions(transfer).map((action) => (
                <Button key={action.label} size="sm" variant={action.variant} onClick={action.onClick}>
                  {action.label}
                </Button>
              ))}
            </div>
            <Table compact aria-label={W.columnItems}>
              <thead>
                <TableRow>
                  <TableHead>{W.lineItem}</TableHead>
                  <TableHead className="text-right">{W.lineSent}</TableHead>
                  {shipped && <TableHead className="text-right">{W.lineReceived}</TableHead>}
                  {shipped && <TableHead className="text-right">{W.lineInTransit}</TableHead>}
                </TableRow>
              </thead>
              <tbody>
                {transfer.lines.map((line) => (
                  <TableRow key={line.itemId}>
                    <TableCell className="break-words">{itemName(line.itemId)}</TableCell>
                    <TableCell className="text-right tabular-nums">{withUnit(line.quantity, unitOf(line.itemId))}</TableCell>
                    {shipped && <TableCell className="text-right tabular-nums">{formatQuantity(line.received)}</TableCell>}
                    {shipped && <TableCell className={line.inTransit > 0 ? "text-right font-semibold tabular-nums" : "text-right tabular-nums"}>{formatQuantity(line.inTransit)}</TableCell>}
                  </TableRow>
                ))}
              </tbody>
            </Table>
            <section aria-label={W.history} className="flex flex-col gap-2">
              <h3 className="text-sm font-semibold">{W.history}</h3>
              {history.length === 0 ? (
                <p className="text-sm text-muted-foreground">{W.notSentYet}</p>
              ) : (
                <ol className="flex flex-col gap-2">
                  {history.map((event) => (
                    <li key={event.id} className={event.effective ? "rounded-md border p-3 text-sm" : "rounded-md border p-3 text-sm opacity-50"}>
                      <div className="flex flex-wrap items-center gap-2">
                        <span className="font-medium">{EVENT_WORDS[event.kind]}</span>
                        {event.effective && event.pending && <Badge variant="outline">{W.waitingToSend}</Badge>}
                        {!event.effective && <Badge variant="ghost">{W.notApplied}</Badge>}
                        <span className="ml-auto text-muted-foreground">{formatDay(event.date, today)}</span>
                      </div>
                      {event.lines.length > 0 && (
                        <p className="text-muted-foreground">{event.lines.map((line) => W.line(withUnit(line.quantity, unitOf(line.itemId)), itemName(line.itemId))).join(", ")}</p>
                      )}
                      {event.note && <p className="break-words">{event.note}</p>}
                    </li>
                  ))}
                </ol>
              )}
            </section>
            {open === "send" && <SendDialog transfer={transfer} today={today} onClose={() => setOpen(null)} />}
            {open === "receive" && <ReceiveDialog transfer={transfer} today={today} itemName={itemName} unitOf={unitOf} onClose={() => setOpen(null)} />}
            {open === "undo" && undoable && <UndoDialog transfer={transfer} event={undoable} today={today} onClose={() => setOpen(null)} />}
            {open === "cancel" && <CancelDialog transfer={transfer} today={today} onClose={() => setOpen(null)} />}
          </>
        )}
      </SheetContent>
    </Sheet>
  );
}
