// One staff request: what is asked for, for whom and by when, where its approval
// stands with the decisions so far, what fulfilling it did, and what is left to do
// with it: send it for approval, change or cancel it, fulfil it, undo that, take its
// stock back or pay the claim. Each step is the engine's; a refusal is shown as it words it.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useParams } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { ApprovalHistory } from "@/approval-common/approval-history";
import { statusLine } from "@/approval-common/approval-records";
import { accountsQuery } from "@/books/book-reads";
import { moneyAccounts } from "@/books/record/categories";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import {
  Alert,
  AlertDescription,
  Badge,
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  ConfirmDialog,
  DatePicker,
  formatDay,
  localeForPack,
  makeMoney,
  NoteDialog,
  RetryAlert,
  Select,
  Skeleton,
} from "@/kit";
import { toast } from "@/notify/notify";
import { useFrame } from "@/page/frame-context";
import { PageHeader } from "@/page/page-header";
import { FULFIL_GRANT, KIND_WORDS, lineText, REQUEST_STATUS, requestActions, type RequestAction, type StaffRequest } from "./request-records";
import { employeeNames, employeesQuery, requestQuery } from "./request-reads";
import { REQUEST_WORDS } from "./requests-words";
import { engineSentence } from "@/notify/engine-sentence";

const ACTION_METHODS: Readonly<Record<RequestAction, string>> = {
  edit: "saveRequest",
  submit: "submitRequest",
  cancel: "cancelRequest",
  fulfil: "fulfilRequest",
  undo: "undoRequestFulfilment",
  return: "returnRequestStock",
  pay: "payRequestClaim",
};

async function run(write: () => Promise<unknown>, done: string): Promise<void> {
  try {
    await write();
  } catch (error) {
    toast.error(engineSentence(error));
    throw error;
  }
  toast.success(done);
  await invalidateBooks();
}

function PayDialog({ request, today, onClose }: { request: StaffRequest; today: string; onClose: () => void }) {
  const accounts = useQuery(accountsQuery);
  const places = moneyAccounts(accounts.data ?? []);
  const [accountId, setAccountId] = useState("");
  const [date, setDate] = useState(today);
  const chosen = accountId || places[0]?.id || "";
  return (
    <ConfirmDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={REQUEST_WORDS.payTitle}
      description={REQUEST_WORDS.payBody}
      confirmLabel={REQUEST_WORDS.actions.pay}
      confirmDisabled={!chosen}
      onConfirm={() => run(() => db.payRequestClaim({ requestId: request.id, date, moneyAccountId: chosen }), REQUEST_WORDS.paid)}
    >
      <div className="flex flex-col gap-3">
        <div className="flex flex-col gap-1.5">
          <span id="pay-from" className="text-sm font-medium">
            {REQUEST_WORDS.payFrom}
          </span>
          <Select aria-labelledby="pay-from" items={places.map((account) => ({ value: account.id, label: account.name }))} value={chosen} onValueChange={setAccountId} />
        </div>
        <div className="flex flex-col gap-1.5">
          <span id="pay-date" className="text-sm font-medium">
            {REQUEST_WORDS.date}
          </span>
          <DatePicker aria-labelledby="pay-date" value={date} onValueChange={(value) => value && setDate(value)} />
        </div>
      </div>
    </ConfirmDialog>
  );
}

function ActionDialog({ action, request, today, onClose }: { action: RequestAction; request: StaffRequest; today: string; onClose: () => void }) {
  const kind = request.input.kind;
  const dated = (method: "fulfilRequest" | "undoRequestFulfilment" | "returnRequestStock", done: string) => (note: string, date: string) =>
    run(() => db[method]!({ requestId: request.id, date: date || today, ...(note ? { note } : {}) }), done);
  const common = { open: true, onOpenChange: (open: boolean) => !open && onClose(), method: ACTION_METHODS[action] };
  switch (action) {
    case "cancel":
      return (
        <NoteDialog
          {...common}
          title={REQUEST_WORDS.cancelTitle}
          description={REQUEST_WORDS.cancelBody}
          label={REQUEST_WORDS.cancelReason}
          needNote={REQUEST_WORDS.needCancelReason}
          confirmLabel={REQUEST_WORDS.actions.cancel}
          cancelLabel={REQUEST_WORDS.keep}
          destructive
          onConfirm={(reason) => run(() => db.cancelRequest(request.id, reason), REQUEST_STATUS.cancelled.label)}
        />
      );
    case "fulfil":
      return (
        <NoteDialog
          {...common}
          title={REQUEST_WORDS.fulfilTitle[kind]}
          description={REQUEST_WORDS.fulfilBody[kind]}
          label={REQUEST_WORDS.note}
          noteOptional
          date={{ label: REQUEST_WORDS.date, value: today }}
          confirmLabel={REQUEST_WORDS.actions.fulfil}
          onConfirm={dated("fulfilRequest", REQUEST_WORDS.done)}
        />
      );
    case "undo":
      return (
        <NoteDialog
          {...common}
          title={REQUEST_WORDS.undoTitle}
          description={REQUEST_WORDS.undoBody}
          label={REQUEST_WORDS.undoReason}
          needNote={REQUEST_WORDS.needUndoReason}
          date={{ label: REQUEST_WORDS.date, value: today }}
          confirmLabel={REQUEST_WORDS.actions.undo}
          destructive
          onConfirm={dated("undoRequestFulfilment", REQUEST_WORDS.actions.undo)}
        />
      );
    case "return":
      return (
        <NoteDialog
          {...common}
          title={REQUEST_WORDS.returnTitle}
          description={REQUEST_WORDS.returnBody}
          label={REQUEST_WORDS.note}
          noteOptional
          date={{ label: REQUEST_WORDS.date, value: today }}
          confirmLabel={REQUEST_WORDS.actions.return}
          onConfirm={dated("returnRequestStock", REQUEST_WORDS.returned)}
        />
      );
    case "pay":
      return <PayDialog request={request} today={today} onClose={onClose} />;
    default:
      return null;
  }
}

export function RequestPage() {
  const { id } = useParams({ strict: false }) as { id: string };
  const frame = useFrame();
  const navigate = useNavigate();
  const locale = localeForPack(frame.packId);
  const money = useMemo(() => makeMoney(frame.status?.company?.currency ?? null, locale), [frame.status?.company?.currency, locale]);
  const day = (date: string) => formatDay(date, frame.today, locale);
  const read = useQuery({ ...requestQuery(id), enabled: frame.offers("getRequest") });
  const employees = useQuery({ ...employeesQuery, enabled: frame.offers("employees") });
  const names = useMemo(() => employeeNames(employees.data), [employees.data]);
  const [acting, setActing] = useState<RequestAction | null>(null);
  const [sending, setSending] = useState(false);
  const back = (
    <Link to="/requests" className="hover:underline">
      {REQUEST_WORDS.back}
    </Link>
  );

  if (read.isPending) return <Skeleton className="mx-auto h-64 w-full max-w-3xl" />;
  if (read.error || !read.data)
    return (
      <div className="mx-auto w-full max-w-3xl">
        <PageHeader title={REQUEST_WORDS.requestFailed} breadcrumb={back} />
        <RetryAlert title={engineSentence(read.error)} onRetry={() => void read.refetch()} error={read.error} />
      </div>
    );

  const request = read.data;
  const { input } = request;
  const status = REQUEST_STATUS[request.status] ?? REQUEST_STATUS.draft;
  const granted = (grant: string) => frame.gate.grantsLoading || frame.gate.grants.has(grant);
  const actions = requestActions(request).filter((action) => frame.offers(ACTION_METHODS[action]) && (!["fulfil", "undo"].includes(action) || granted(FULFIL_GRANT[input.kind])));
  const employee = input.employeeId ? names.get(input.employeeId) ?? input.employeeId : null;

  const submit = async () => {
    setSending(true);
    try {
      await run(() => db.submitRequest(request.id), REQUEST_WORDS.sent);
    } catch {
      // Reported by the toast.
    } finally {
      setSending(false);
    }
  };

  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4">
      <PageHeader
        title={KIND_WORDS[input.kind].title}
        breadcrumb={back}
        description={[employee && REQUEST_WORDS.forEmployee(employee), input.neededBy && REQUEST_WORDS.neededBy(day(input.neededBy)), input.returnBy && REQUEST_WORDS.returnBy(day(input.returnBy))].filter(Boolean).join(" · ") || undefined}
        actions={<Badge variant={status.variant}>{status.label}</Badge>}
      />
      {request.warnings.map((warning) => (
        <Alert key={warning} variant="warning">
          <AlertDescription>{warning}</AlertDescription>
        </Alert>
      ))}
      <Card>
        <CardHeader>
          <CardTitle>{input.kind === "expense" ? REQUEST_WORDS.amount : REQUEST_WORDS.lines}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-2">
          {input.lines.length > 0 && (
            <ul className="flex flex-col divide-y text-sm" aria-label={REQUEST_WORDS.lines}>
              {input.lines.map((line, index) => (
                <li key={index} className="flex justify-between gap-2 py-2">
                  <span>{lineText(line, (value) => value.toLocaleString(locale))}</span>
                  <span className="tabular-nums text-muted-foreground">{money(line.estimatedCost)}</span>
                </li>
              ))}
            </ul>
          )}
          <div className="flex justify-between font-medium">
            <span>{REQUEST_WORDS.amount}</span>
            <span className="tabular-nums">{money(request.amount)}</span>
          </div>
          {input.note && <p className="whitespace-pre-wrap text-sm text-muted-foreground">{input.note}</p>}
          {request.fulfilment && (
            <p data-slot="request-fulfilment" className="text-sm">
              {[
                REQUEST_WORDS.fulfilled(day(request.fulfilment.date)),
                request.fulfilment.purchaseOrder && REQUEST_WORDS.purchaseOrder(request.fulfilment.purchaseOrder.number),
                request.fulfilment.returned && REQUEST_WORDS.returned,
                request.fulfilment.paid && REQUEST_WORDS.paid,
                request.fulfilment.inPayroll && REQUEST_WORDS.inPayroll,
              ]
                .filter(Boolean)
                .join(" · ")}
            </p>
          )}
        </CardContent>
      </Card>
      <Card>
        <CardHeader>
          <CardTitle>{REQUEST_WORDS.approval}</CardTitle>
        </CardHeader>
        <CardContent className="flex flex-col gap-3">
          <p className="text-sm">{statusLine(request.approval)}</p>
          {request.approval.routingNote && <p className="text-sm text-muted-foreground">{request.approval.routingNote}</p>}
          <ApprovalHistory kind="request" id={request.id} />
        </CardContent>
      </Card>
      {actions.length > 0 && (
        <div data-slot="request-actions" className="flex flex-wrap gap-2">
          {actions.map((action) =>
            action === "submit" ? (
              <Button key={action} disabled={sending} aria-busy={sending || undefined} onClick={() => void submit()}>
                {REQUEST_WORDS.actions.submit}
              </Button>
            ) : action === "edit" ? (
              <Button key={action} variant="outline" onClick={() => void navigate({ to: "/requests/new", search: { id: request.id } as never })}>
                {REQUEST_WORDS.actions.edit}
              </Button>
            ) : (
              <Button key={action} variant={action === "fulfil" || action === "pay" ? "default" : "outline"} onClick={() => setActing(action)}>
                {REQUEST_WORDS.actions[action]}
              </Button>
            ),
          )}
        </div>
      )}
      {acting && <ActionDialog action={acting} request={request} today={frame.today} onClose={() => setActing(null)} />}
    </div>
  );
}
