// The till at `/till/`: who is at it, the open-till panel when no session is open,
// and the sale itself — items found by search, scanner or camera into a cart held on
// this page, held sales, payment, the receipt, returns and the close.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useCallback, useMemo, useState, type FormEvent, type ReactNode } from "react";
import { accountsQuery, businessProfileQuery } from "@/books/book-reads";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { useEtimsActive } from "@/etims/client";
import { kickEtimsOutbox } from "@/etims/etims-services";
import { etimsItemsQuery } from "@/etims/items";
import { Alert, AlertDescription, Badge, Button, buttonClass, Card, cn, CardContent, EmptyState, FieldError, Input, localeForPack, ResponsiveDialog, RetryAlert, Skeleton, Spinner, useConfirm } from "@/kit";
import { SearchIcon } from "@/kit/icons";
import { toast } from "@/notify/notify";
import { FrameProvider, useFrame, useFrameFacts, useFrameIfAny } from "@/page/frame-context";
import { PageHeader } from "@/page/page-header";
import { formatQuantity } from "@/stock-common/stock-model";
import { stockVat } from "@/stock-common/tax-classes";
import { UnmappedItemsNote } from "@/stock-common/unmapped-items-note";
import { core } from "@/wasm/core";
import { useBarcodeScanner } from "../barcode-scanner";
import { CameraScanButton, CameraScanDialog } from "../camera-scan-dialog";
import { CloseDialog } from "../close/close-dialog";
import { checkoutSentence } from "../engine-sentence";
import { fiscalPaymentType, fiscalSalePayload, waitForSignature } from "../etims/fiscal";
import { lookUpCode, lookUpSearch } from "../item-lookup";
import type { SaleLine } from "../line-rules";
import { useManagerPin, type ManagerPin } from "../pins/manager-pin";
import { errorCode, STOCK_CONFIRMATION_REQUIRED } from "../pins/pin-rules";
import { WhoIsAtTill } from "../pins/who-at-till";
import { ReturnDialog } from "../returns/return-dialog";
import { SaleLineDialog } from "../sale-line-dialog";
import { OpenTillPanel } from "../sessions/open-panel";
import { useLineDiscountLimit } from "../till-reads";
import { useTillMoney, type TillMoney } from "../till-money";
import { currentSessionQuery, tillStatusQuery, type PosHeld, type PosSale, type PosSession, type TillStatus } from "../till-queries";
import { SALE_WORDS as W } from "../till-words";
import { addItem, cartTotals, checkoutInput, EMPTY_CART, heldLabel, largestTenderKind, lineAmount, lineNet, MAX_CUSTOMER_NAME, readHeldCart, readTillName, type Cart, type PinProof, type Tender } from "./cart";
import { HeldSheet } from "./held-sheet";
import { searchItems, sellable, type TillItem } from "./item-search";
import { PaymentDialog } from "./payment-dialog";
import { ReceiptView } from "./receipt-view";
import { receiptBusiness, type ReceiptBusiness } from "./receipt";
import { engineSentence } from "@/notify/engine-sentence";

const tillItemsQuery = queryOptions({
  queryKey: ["db", "stockItems", { archived: true }],
  queryFn: async () => ((await db.stockItems({ archived: true })) ?? []) as TillItem[],
});

/** The till; full screen it stands without the application's frame and reads the book's facts itself. */
export function TillScreen() {
  return useFrameIfAny() ? <Till /> : <FrameOfItsOwn />;
}

function FrameOfItsOwn() {
  const facts = useFrameFacts();
  const value = useMemo(() => ({ ...facts, quick: {} }), [facts]);
  return (
    <FrameProvider value={value}>
      <Till />
    </FrameProvider>
  );
}

function Till() {
  const frame = useFrame();
  const route = useSearch({ strict: false }) as { full?: boolean };
  const [till, setTill] = useState(() => readTillName());
  const status = useQuery(tillStatusQuery(till));
  const session = useQuery(currentSessionQuery(till));
  const locale = localeForPack(frame.packId);
  const money = useTillMoney(frame.status?.company?.currency, locale);
  const manager = useManagerPin(status.data?.staff ?? []);

  let body;
  if (status.isPending || session.isPending) body = <Skeleton className="h-96" aria-label={W.loading} />;
  else if (status.isError || session.isError) body = <RetryAlert title={engineSentence(status.error ?? session.error)} onRetry={() => void Promise.all([status.refetch(), session.refetch()])} error={status.error ?? session.error} />;
  else if (status.data.pinsOn && !status.data.cashier) body = <WhoIsAtTill till={till} status={status.data} />;
  else if (!session.data) body = <OpenTillPanel till={till} today={frame.today} money={money} onOpened={setTill} />;
  else body = <SaleScreen till={till} status={status.data} session={session.data} money={money} manager={manager} locale={locale} full={!!route.full} />;

  const content = (
    <section className="mx-auto flex max-w-7xl flex-col gap-4" data-slot="till">
      {!(session.data && status.data && !(status.data.pinsOn && !status.data.cashier)) && <PageHeader title={W.title} description={till} />}
      {body}
      {manager.element}
    </section>
  );
  return route.full ? <div className="min-h-screen bg-background p-4">{content}</div> : content;
}

interface SaleScreenProps {
  till: string;
  status: TillStatus;
  session: PosSession;
  money: TillMoney;
  manager: ManagerPin;
  locale: string;
  full: boolean;
}

/** After a sale on eTIMS the receipt waits for KRA's signature, then says whether it came. */
type Signature = "none" | "waiting" | "signed" | "unsigned";

type Open =
  | { kind: "line"; key: string }
  | { kind: "pay"; saleId: string }
  | { kind: "held" }
  | { kind: "return" }
  | { kind: "close" }
  | { kind: "camera" }
  | { kind: "done"; sale: PosSale; signature: Signature }
  | null;

function SaleScreen({ till, status, session, money, manager, locale, full }: SaleScreenProps) {
  const frame = useFrame();
  const navigate = useNavigate();
  const today = frame.today;
  const items = useQuery(tillItemsQuery);
  const profile = useQuery(businessProfileQuery);
  const accounts = useQuery(accountsQuery);
  const etims = useEtimsActive(frame.packId === "ke");
  const etimsItems = useQuery({ ...etimsItemsQuery, enabled: etims });
  const vatRegistered = !!profile.data?.vatRegistered;
  const vat = useMemo(() => stockVat(frame.packId, vatRegistered, today), [frame.packId, vatRegistered, today]);
  const limitBps = useLineDiscountLimit(status.pinsOn);
  const { ask, element: question } = useConfirm();

  const [cart, setCart] = useState<Cart>(EMPTY_CART);
  const [heldId, setHeldId] = useState<string | null>(null);
  const [typed, setTyped] = useState("");
  const [miss, setMiss] = useState<string | null>(null);
  const [open, setOpen] = useState<Open>(null);

  const all = useMemo(() => items.data ?? [], [items.data]);
  const forSale = useMemo(() => sellable(all), [all]);
  const shown = useMemo(() => searchItems(forSale, typed, locale), [forSale, typed, locale]);
  const totals = cartTotals(cart.lines);
  const business = receiptBusiness(frame.status?.company?.name ?? "", profile.data);

  const add = useCallback(
    (item: TillItem) => {
      setCart((current) => addItem(current, item, vat));
      setTyped("");
      setMiss(null);
    },
    [vat],
  );
  const onCode = useCallback(
    (code: string) => {
      const found = lookUpCode(forSale, code);
      if (found.ok) add(found.item);
      else setMiss(found.message);
    },
    [forSale, add],
  );
  useBarcodeScanner(onCode, open === null);

  const searchEnter = (event: FormEvent) => {
    event.preventDefault();
    if (!typed.trim()) return;
    const found = lookUpSearch(forSale, shown, typed);
    if (found.ok) add(found.item);
    else setMiss(found.message);
  };

  const hold = async (): Promise<boolean> => {
    try {
      await db.posHold({ ...(heldId ? { id: heldId } : {}), till, label: heldLabel(cart, money.format(totals.total)), cart, total: totals.total });
      setCart(EMPTY_CART);
      setHeldId(null);
      toast.success(W.saleHeld);
      void invalidateBooks();
      return true;
    } catch (error) {
      toast.error(engineSentence(error));
      return false;
    }
  };

  const ringUp = async (held: PosHeld) => {
    if (cart.lines.length > 0) {
      const aside = await ask({ title: W.putAsideTitle, description: W.putAsideBody, confirmLabel: W.hold });
      if (!aside || !(await hold())) return;
    }
    setCart(readHeldCart(held.cart));
    setHeldId(held.id);
    setOpen(null);
  };

  const pay = async (tenders: Tender[], saleId: string) => {
    let fiscal: unknown;
    if (etims) {
      if (!etimsItems.isSuccess) {
        toast.error(W.etimsLoading);
        return;
      }
      const built = fiscalSalePayload(cart, etimsItems.data, fiscalPaymentType(largestTenderKind(tenders)));
      if (!built.ok) {
        toast.error(built.message);
        return;
      }
      fiscal = built.payload;
    }
    const attempt = (confirmOversell: boolean, proof?: PinProof) =>
      manager.withManager(
        (given) => db.posCheckout(checkoutInput(cart, tenders, { id: saleId, sessionId: session.id, date: today, heldId, confirmOversell, etims: fiscal, manager: given })) as Promise<PosSale>,
        proof,
      );
    let sale: PosSale | undefined;
    try {
      sale = await attempt(false);
    } catch (error) {
      if (errorCode(error) !== STOCK_CONFIRMATION_REQUIRED) {
        toast.error(checkoutSentence(error));
        return;
      }
      const yes = await ask({ title: W.oversellTitle, description: W.oversellBody, confirmLabel: W.oversellConfirm });
      if (!yes) return;
      try {
        sale = await attempt(true, manager.lastProof());
      } catch (again) {
        toast.error(checkoutSentence(again));
        return;
      }
    }
    if (!sale) return;
    setCart(EMPTY_CART);
    setHeldId(null);
    void invalidateBooks();
    if (!etims) {
      setOpen({ kind: "done", sale, signature: "none" });
      return;
    }
    setOpen({ kind: "done", sale, signature: "waiting" });
    const recordedId = sale.id;
    const signed = await waitForSignature({ state: async () => ((await db.posGetSale(recordedId)) as PosSale).etimsState, kick: kickEtimsOutbox });
    let latest = sale;
    try {
      latest = (await db.posGetSale(recordedId)) as PosSale;
    } catch {
      // The receipt stays unsigned; it can be reprinted from Sessions once KRA signs.
    }
    // Only the receipt still on screen takes the answer.
    setOpen((current) => (current?.kind === "done" && current.sale.id === recordedId ? { kind: "done", sale: latest, signature: signed && latest.etims ? "signed" : "unsigned" } : current));
  };

  const lock = async () => {
    try {
      await db.posLockTill(till);
      await invalidateBooks();
    } catch (error) {
      toast.error(engineSentence(error));
    }
  };

  const editing = open?.kind === "line" ? cart.lines.find((line) => line.key === open.key) : undefined;
  const drawerAccounts = accounts.data ?? [];
  const accountsReady = accounts.isSuccess;

  const header = (
    <div className="flex flex-wrap gap-2">
      <Button size="sm" variant="outline" onClick={() => setOpen({ kind: "held" })}>
        {W.held}
      </Button>
      <Button size="sm" variant="outline" onClick={() => setOpen({ kind: "return" })}>
        {W.ret}
      </Button>
      <Link to="/till/sessions" className={buttonClass("outline", "sm")}>
        {W.sessions}
      </Link>
      <Button size="sm" variant="outline" onClick={() => setOpen({ kind: "close" })}>
        {W.closeTill}
      </Button>
      <Button size="sm" variant="ghost" onClick={() => void navigate({ to: "/till", search: (full ? {} : { full: true }) as never })}>
        {full ? W.leaveFullScreen : W.fullScreen}
      </Button>
      {status.pinsOn && status.cashier && (
        <Button size="sm" variant="secondary" title={W.lockHint} onClick={() => void lock()}>
          {W.atTill(status.cashier.tillRole, status.cashier.name)}
        </Button>
      )}
    </div>
  );

  let itemsBody;
  if (items.isPending) itemsBody = <Skeleton className="h-64" />;
  else if (items.isError) itemsBody = <RetryAlert title={engineSentence(items.error)} onRetry={() => void items.refetch()} error={items.error} />;
  else if (forSale.length === 0)
    itemsBody = (
      <EmptyState
        bordered
        title={W.noItems}
        description={W.noItemsHint}
        action={
          <Link to="/stock" className={buttonClass("default")}>
            {W.toStock}
          </Link>
        }
      />
    );
  else
    itemsBody = (
      <ul className="grid grid-cols-2 gap-2 sm:grid-cols-3 xl:grid-cols-4" aria-label="Items">
        {shown.map((item) => (
          <li key={item.id}>
            <button type="button" onClick={() => add(item)} className="flex h-full w-full flex-col items-start gap-1 rounded-lg border bg-card p-3 text-left hover:bg-muted focus-visible:ring-2">
              <span className="line-clamp-2 font-medium">{item.name}</span>
              <span className="tabular-nums">{money.format(item.price ?? 0)}</span>
              {item.trackQuantity && <span className={item.quantity <= 0 ? "text-xs text-destructive" : "text-xs text-muted-foreground"}>{W.left(formatQuantity(item.quantity, locale))}</span>}
              {item.plu && <span className="text-xs text-muted-foreground">{item.plu}</span>}
            </button>
          </li>
        ))}
      </ul>
    );

  return (
    <>
      <PageHeader
        title={W.title}
        description={
          <span className="flex flex-wrap items-center gap-2">
            {till}
            <Badge variant="success">{W.open}</Badge>
            {etims && <Badge variant="info">{W.etims}</Badge>}
          </span>
        }
        actions={header}
      />
      <div className="grid gap-4 pb-16 md:pb-0 lg:grid-cols-[1fr_24rem]">
        <div className="flex flex-col gap-3">
          <form role="search" onSubmit={searchEnter} className="flex gap-2">
            <div className="relative flex-1">
              <SearchIcon className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
              <Input
                type="search"
                data-scan-target
                autoFocus
                value={typed}
                onChange={(event) => {
                  setTyped(event.target.value);
                  setMiss(null);
                }}
                placeholder={W.search}
                aria-label={W.search}
                className="pl-8"
              />
            </div>
            <CameraScanButton onClick={() => setOpen({ kind: "camera" })} />
          </form>
          {miss && <FieldError messages={[miss]} />}
          {itemsBody}
        </div>
        <CartPanel
          cart={cart}
          money={money}
          locale={locale}
          onLine={(key) => setOpen({ kind: "line", key })}
          onCustomer={(customerName) => setCart({ ...cart, customerName: customerName.slice(0, MAX_CUSTOMER_NAME) })}
          onClear={async () => {
            if (await ask({ title: W.clearTitle, description: W.clearBody, confirmLabel: W.clear, destructive: true })) {
              setCart(EMPTY_CART);
              setHeldId(null);
            }
          }}
          onHold={() => void hold()}
          onPay={() => setOpen({ kind: "pay", saleId: crypto.randomUUID() })}
          payReady={accountsReady}
          note={
            etims && (
              <UnmappedItemsNote
                slot="till-etims-missing"
                lead={W.noEtimsAtTill}
                lines={cart.lines.map((line) => ({ name: line.name, taxType: core.etimsTaxBand(line.taxClass, line.taxRateBps) }))}
              />
            )
          }
        />
      </div>
      {/* Below the medium width the cart sits under the items: the sale's total and "Pay" stay in reach above the bottom bar. */}
      <div className={cn("fixed inset-x-0 z-30 flex items-center justify-between gap-3 border-t bg-background p-3 md:hidden", full ? "bottom-0" : "bottom-16")} data-slot="pay-bar">
        <span className="font-semibold tabular-nums">{money.format(totals.total)}</span>
        <Button disabled={cart.lines.length === 0 || totals.total <= 0 || !accountsReady} onClick={() => setOpen({ kind: "pay", saleId: crypto.randomUUID() })}>
          {W.pay(money.format(totals.total))}
        </Button>
      </div>
      {editing && (
        <SaleLineDialog
          open
          onOpenChange={(next) => !next && setOpen(null)}
          line={editing}
          limitBps={limitBps}
          saleDate={today}
          onDone={(change) => setCart({ ...cart, lines: cart.lines.map((line) => (line.key === editing.key ? { ...line, ...change } : line)) })}
        />
      )}
      {open?.kind === "pay" && (
        <PaymentDialog
          total={totals.total}
          drawerAccountId={session.moneyAccountId}
          accounts={drawerAccounts}
          money={money}
          onPay={(tenders) => pay(tenders, open.saleId)}
          onClose={() => setOpen(null)}
        />
      )}
      {open?.kind === "done" && <SaleDone sale={open.sale} signature={open.signature} business={business} money={money} onNext={() => setOpen(null)} />}
      {open?.kind === "held" && <HeldSheet money={money.format} manager={manager} onRingUp={(held) => void ringUp(held)} onClose={() => setOpen(null)} />}
      {open?.kind === "return" && <ReturnDialog session={session} today={today} accounts={drawerAccounts} money={money} manager={manager} onClose={() => setOpen(null)} />}
      {open?.kind === "close" && <CloseDialog sessionId={session.id} today={today} money={money} manager={manager} onClose={() => setOpen(null)} />}
      <CameraScanDialog open={open?.kind === "camera"} onOpenChange={(next) => !next && setOpen(null)} onCode={onCode} />
      {question}
    </>
  );
}

interface CartPanelProps {
  cart: Cart;
  money: TillMoney;
  locale: string;
  onLine: (key: string) => void;
  onCustomer: (name: string) => void;
  onClear: () => void;
  onHold: () => void;
  onPay: () => void;
  payReady: boolean;
  /** Said under the lines before the sale is paid: items KRA does not know yet. */
  note?: ReactNode;
}

function CartPanel({ cart, money, locale, onLine, onCustomer, onClear, onHold, onPay, payReady, note }: CartPanelProps) {
  const totals = cartTotals(cart.lines);
  const empty = cart.lines.length === 0;
  return (
    <Card className="lg:sticky lg:top-4 lg:self-start" data-slot="cart">
      <CardContent className="flex flex-col gap-3">
        {empty ? (
          <p className="py-6 text-center text-sm text-muted-foreground">{W.emptyCart}</p>
        ) : (
          <ul className="divide-y" aria-label="Sale">
            {cart.lines.map((line) => (
              <CartLine key={line.key} line={line} money={money} locale={locale} onClick={() => onLine(line.key)} />
            ))}
          </ul>
        )}
        {note}
        <Input aria-label={W.customer} placeholder={W.walkIn} maxLength={MAX_CUSTOMER_NAME} value={cart.customerName} onChange={(event) => onCustomer(event.target.value)} />
        <dl className="grid grid-cols-[1fr_auto] gap-x-4 gap-y-1 text-sm" data-slot="cart-totals">
          {totals.discount > 0 && (
            <>
              <dt className="text-muted-foreground">{W.beforeDiscount}</dt>
              <dd className="text-right tabular-nums">{money.format(totals.gross)}</dd>
              <dt className="text-muted-foreground">{W.discount}</dt>
              <dd className="text-right tabular-nums">{money.format(-totals.discount)}</dd>
            </>
          )}
          <dt className="text-muted-foreground">{W.vat}</dt>
          <dd className="text-right tabular-nums">{money.format(totals.vat)}</dd>
          <dt className="text-base font-semibold">{W.total}</dt>
          <dd className="text-right text-base font-semibold tabular-nums">{money.format(totals.total)}</dd>
        </dl>
        <div className="grid grid-cols-[auto_auto_1fr] gap-2">
          <Button variant="outline" disabled={empty} onClick={onClear}>
            {W.clear}
          </Button>
          <Button variant="outline" disabled={empty} onClick={onHold}>
            {W.hold}
          </Button>
          <Button disabled={empty || totals.total <= 0 || !payReady} onClick={onPay}>
            {W.pay(money.format(totals.total))}
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}

function CartLine({ line, money, locale, onClick }: { line: SaleLine; money: TillMoney; locale: string; onClick: () => void }) {
  return (
    <li>
      <button type="button" onClick={onClick} className="flex w-full items-start justify-between gap-3 py-2 text-left hover:bg-muted/50">
        <span className="min-w-0">
          <span className="block truncate font-medium">{line.name}</span>
          <span className="block text-xs text-muted-foreground">
            {formatQuantity(line.quantity, locale)} × {money.format(line.unitPrice)}
            {line.discount > 0 && ` · ${W.less(money.format(line.discount))}`}
          </span>
        </span>
        <span className="tabular-nums" title={money.format(lineAmount(line))}>
          {money.format(lineNet(line))}
        </span>
      </button>
    </li>
  );
}

function SaleDone({ sale, signature, business, money, onNext }: { sale: PosSale; signature: Signature; business: ReceiptBusiness; money: TillMoney; onNext: () => void }) {
  return (
    <ResponsiveDialog
      open
      onOpenChange={(next) => !next && onNext()}
      title={`${W.saleRecorded} · ${sale.number}`}
      footer={
        <Button autoFocus onClick={onNext}>
          {W.nextSale}
        </Button>
      }
    >
      {sale.changeDue > 0 && (
        <p className="mb-3 text-center text-2xl font-semibold tabular-nums" data-slot="change-due">
          {W.changeAmount(money.format(sale.changeDue))}
        </p>
      )}
      {signature === "waiting" && (
        <p className="mb-3 flex items-center justify-center gap-2 text-sm text-muted-foreground" data-slot="signature">
          <Spinner />
          {W.waitingForKra}
        </p>
      )}
      {signature === "signed" && (
        <Alert className="mb-3" data-slot="signature">
          <AlertDescription>
            {W.signedByKra} · {sale.etims?.invoiceNumber}
          </AlertDescription>
        </Alert>
      )}
      {signature === "unsigned" && (
        <Alert variant="warning" className="mb-3" data-slot="signature">
          <AlertDescription>{W.waitingForKra}</AlertDescription>
        </Alert>
      )}
      {signature !== "waiting" && <ReceiptView sale={sale} business={business} money={money.input} />}
    </ResponsiveDialog>
  );
}
