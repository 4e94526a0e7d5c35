// "Till sessions": the latest sessions of every till with their difference at close,
// each session's shift summary with its receipts and their reprints, and for those
// who manage the team, the till PINs.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { businessProfileQuery } from "@/books/book-reads";
import { Badge, Button, buttonClass, Card, CardContent, EmptyState, formatLongDate, localeForPack, ResponsiveDialog, RetryAlert, Skeleton } from "@/kit";
import { useBookClock } from "@/page/book-today";
import { useFrame } from "@/page/frame-context";
import { PageHeader } from "@/page/page-header";
import { difference } from "../close/cash-count";
import { ShiftSummary } from "../close/close-dialog";
import { PinList } from "../pins/pin-list";
import { receiptBusiness, type ReceiptBusiness } from "../sale/receipt";
import { ReceiptView } from "../sale/receipt-view";
import { useTillMoney, type TillMoney } from "../till-money";
import { saleQuery, sessionReportQuery, sessionSalesQuery, sessionsQuery, type PosSession } from "../till-queries";
import { SALE_WORDS, SESSION_WORDS as W } from "../till-words";
import { engineSentence } from "@/notify/engine-sentence";

export function SessionsPage() {
  const frame = useFrame();
  const locale = localeForPack(frame.packId);
  const money = useTillMoney(frame.status?.company?.currency, locale);
  const sessions = useQuery(sessionsQuery);
  const clock = useBookClock();
  const profile = useQuery(businessProfileQuery);
  const [summary, setSummary] = useState<PosSession | null>(null);
  const business = receiptBusiness(frame.status?.company?.name ?? "", profile.data);

  let body;
  if (sessions.isPending) body = <Skeleton className="h-48" />;
  else if (sessions.isError) body = <RetryAlert title={engineSentence(sessions.error)} onRetry={() => void sessions.refetch()} error={sessions.error} />;
  else if (sessions.data.length === 0) body = <EmptyState bordered title={W.noSessions} />;
  else
    body = (
      <Card>
        <CardContent>
          <ul className="divide-y" data-slot="till-sessions">
            {sessions.data.map((session) => {
              const gap = session.status === "closed" && session.variance !== null ? difference(session.variance, 0) : null;
              return (
                <li key={session.id} className="flex flex-wrap items-center justify-between gap-2 py-3">
                  <div>
                    <div className="flex items-center gap-2 font-medium">
                      {session.till}
                      <Badge variant={session.status === "open" ? "success" : "secondary"}>{session.status === "open" ? W.open : W.closed}</Badge>
                      {gap && <Badge variant={gap.kind === "exact" ? "outline" : "warning"}>{gap.kind === "exact" ? W.exact : `${gap.kind === "short" ? W.short : W.over} ${money.format(gap.amount)}`}</Badge>}
                    </div>
                    <div className="text-sm text-muted-foreground">{W.openedBy(session.openedBy, `${formatLongDate(session.openedOn, locale)} ${clock.time(session.openedAt)}`)}</div>
                  </div>
                  <Button size="sm" variant="outline" onClick={() => setSummary(session)}>
                    {W.shiftSummary}
                  </Button>
                </li>
              );
            })}
          </ul>
        </CardContent>
      </Card>
    );

  return (
    <section className="mx-auto flex max-w-4xl flex-col gap-4" data-slot="till-sessions-page">
      <PageHeader
        title={W.sessionsTitle}
        actions={
          <Link to="/till" className={buttonClass("outline", "sm")}>
            {W.backToTill}
          </Link>
        }
      />
      {body}
      {frame.offers("staffPins") && <PinList local={!frame.isCloud} canSave={frame.offers("saveStaffPin")} />}
      {summary && <SummarySheet session={summary} business={business} money={money} onClose={() => setSummary(null)} />}
    </section>
  );
}

function SummarySheet({ session, business, money, onClose }: { session: PosSession; business: ReceiptBusiness; money: TillMoney; onClose: () => void }) {
  const report = useQuery(sessionReportQuery(session.id));
  const sales = useQuery(sessionSalesQuery(session.id));
  const clock = useBookClock();
  const [reprint, setReprint] = useState<string | null>(null);
  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title={`${W.shiftSummary} · ${session.till}`} desktopClassName="sm:max-w-2xl">
      <div className="flex flex-col gap-4" data-slot="session-summary">
        {report.isPending ? <Skeleton className="h-24" /> : report.isError ? <RetryAlert title={engineSentence(report.error)} onRetry={() => void report.refetch()} error={report.error} /> : <ShiftSummary report={report.data} money={money.format} />}
        <h3 className="font-medium">{W.receipts}</h3>
        {sales.isPending ? (
          <Skeleton className="h-24" />
        ) : sales.isError ? (
          <RetryAlert title={engineSentence(sales.error)} onRetry={() => void sales.refetch()} error={sales.error} />
        ) : sales.data.length === 0 ? (
          <p className="text-sm text-muted-foreground">{W.noReceipts}</p>
        ) : (
          <ul className="divide-y">
            {sales.data.map((row) => (
              <li key={row.id} className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm">
                <span>
                  <span className="font-medium">{row.number}</span>
                  <span className="ml-2 text-muted-foreground">{[clock.time(row.createdAt), row.cashier, row.cuNumber].filter(Boolean).join(" · ")}</span>
                </span>
                <span className="flex items-center gap-2">
                  <span className="tabular-nums">{money.format(row.total)}</span>
                  <Button size="sm" variant="outline" onClick={() => setReprint(row.id)}>
                    {SALE_WORDS.reprint}
                  </Button>
                </span>
              </li>
            ))}
          </ul>
        )}
      </div>
      {reprint && <Reprint saleId={reprint} business={business} money={money} onClose={() => setReprint(null)} />}
    </ResponsiveDialog>
  );
}

function Reprint({ saleId, business, money, onClose }: { saleId: string; business: ReceiptBusiness; money: TillMoney; onClose: () => void }) {
  const sale = useQuery(saleQuery(saleId));
  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title={[SALE_WORDS.reprint, SALE_WORDS.copy].join(" · ")}>
      {sale.isPending ? <Skeleton className="h-64" /> : sale.isError ? <RetryAlert title={engineSentence(sale.error)} onRetry={() => void sale.refetch()} error={sale.error} /> : <ReceiptView sale={sale.data} business={business} money={money.input} copy />}
    </ResponsiveDialog>
  );
}
