// One person's profile on today: the fields by sensitivity class as the engine shows them
// to this viewer, "Record change" for a dated change of job, place, manager, status,
// probation or contract, "Rehire" for a leaver, the pay with "Change pay" and "Confirm
// pay details", the login, the history with its reversals, the documents, and the
// contract versions. One already leaving is led to her exit rather than offered another.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { useMemo, useState, type ReactNode } from "react";
import { Alert, AlertDescription, Badge, Button, buttonClass, DatePicker, EmptyState, NoteDialog, RetryAlert, Skeleton, useLinkShown, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { PageHeader } from "@/page/page-header";
import { PersonTasks } from "../checklists/people-checklists";
import { usePeopleFormat } from "../people-format";
import { directoryQuery, listedPaymentQuery, profileQuery } from "../people-reads";
import type { EmployeeProfile } from "../people-types";
import { WORDS } from "../people-words";
import { attempt } from "../people-write";
import { ContractsCard } from "../contracts/contracts-card";
import { personExitsQuery } from "../exits/exit-reads";
import { exitUnderWay } from "../exits/exit-rules";
import { WaitingChanges } from "../requests/waiting-changes";
import { ChangeDialog } from "./change-dialog";
import { EditDialog } from "./edit-dialog";
import { editable, storedRecord } from "./edit-rules";
import { FieldCard, groupFields } from "./field-cards";
import { DocumentsCard } from "./documents-card";
import { HistoryCard } from "./history-card";
import { LoginCard } from "./login-card";
import { PayChangeDialog } from "./pay-change-dialog";
import { RehireDialog } from "./rehire-dialog";

export function ProfilePage() {
  const { id } = useParams({ strict: false }) as { id: string };
  const { asOf } = useSearch({ strict: false }) as { asOf?: string };
  const profile = useQuery({ ...profileQuery(id, asOf), placeholderData: keepPreviousData });
  const back = (
    <Link to="/people" className="underline-offset-2 hover:underline">
      {WORDS.backToPeople}
    </Link>
  );
  if (profile.isPending) return <Skeleton className="mx-auto h-96 max-w-6xl" />;
  if (profile.isError) {
    const missing = profile.error instanceof Error && profile.error.message === WORDS.notFound;
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        <PageHeader title={WORDS.title} breadcrumb={back} />
        {missing ? (
          <EmptyState bordered title={WORDS.notFound} action={<Link to="/people" className={buttonClass("outline", "sm")}>{WORDS.backToPeople}</Link>} />
        ) : (
          <RetryAlert title={WORDS.loadFailed} onRetry={() => void profile.refetch()} error={profile.error} />
        )}
      </section>
    );
  }
  return <ProfileBody profile={profile.data} back={back} asOf={asOf} />;
}

function ProfileBody({ profile, back, asOf }: { profile: EmployeeProfile; back: ReactNode; asOf?: string }) {
  const format = usePeopleFormat();
  const navigate = useNavigate();
  const showDay = (day: string | undefined) =>
    void navigate({ to: "/people/$id", params: { id: profile.directory.id }, search: (day && day !== format.today ? { asOf: day } : {}) as never, replace: true });
  const canChangePay = useMethodsAllowed("recordPayChange");
  const canConfirm = useMethodsAllowed("confirmPayDetailChange");
  const canRecord = useMethodsAllowed("recordEmployeeEvent");
  const canStartExit = useMethodsAllowed("startExit");
  const canReadExits = useMethodsAllowed("exits");
  const linkShown = useLinkShown();
  const canSave = useMethodsAllowed("saveEmployee");
  const [open, setOpen] = useState<"pay" | "confirm" | "change" | "edit" | "rehire" | null>(null);
  const person = profile.directory;
  const pay = profile.state.pay;
  const groups = groupFields(profile.fields);
  const everyone = useQuery(directoryQuery("all", "")).data;
  const names = useMemo(() => new Map((everyone ?? []).map((p) => [p.id, p.name])), [everyone]);
  const status = profile.state.status;
  // A leaver comes back on this record; one already rehired from a later day waits for it.
  const rehireWaiting = (profile.state.pending ?? []).some((change) => change.kind === "rehire");
  const canRehire = canRecord && status === "exited" && !asOf && !rehireWaiting;
  // Details are edited on today's record; a masked payment method goes back as the
  // payroll's list gives it, of its own kind.
  const paymentMasked = profile.fields.paymentMethod?.kind !== "value";
  const payment = useQuery({ ...listedPaymentQuery(person.id), enabled: canSave && !asOf && paymentMasked }).data;
  const stored = useMemo(() => (canSave && !asOf ? storedRecord(profile, payment ?? undefined) : null), [canSave, asOf, profile, payment]);
  const exitsShown = canStartExit && status !== "exited" && linkShown("/people/exits");
  const exits = useQuery({ ...personExitsQuery(person.id), enabled: exitsShown && canReadExits }).data;
  const leaving = exits ? exitUnderWay(exits, profile.state.spellStart ?? person.startDate) : undefined;

  const description = (
    <span className="flex flex-wrap items-center gap-2">
      <Badge variant={status === "exited" ? "secondary" : "success"}>{WORDS.stateWords[status] ?? status}</Badge>
      {[person.jobTitle, person.staffNumber, WORDS.startedOn(format.day(person.startDate))].filter(Boolean).join(" · ")}
      {asOf && <Badge variant="info">{WORDS.asOfHint(format.day(asOf))}</Badge>}
    </span>
  );

  const actionOf = (klass: string): ReactNode => {
    if (klass === "pay" && canChangePay && pay.kind === "value")
      return (
        <Button size="sm" variant="outline" onClick={() => setOpen("pay")}>
          {WORDS.changePay}
        </Button>
      );
    if (klass === "bank" && canConfirm)
      return (
        <Button size="sm" variant="ghost" onClick={() => setOpen("confirm")}>
          {WORDS.confirmPayDetails}
        </Button>
      );
    return undefined;
  };

  return (
    <section className="mx-auto flex w-full max-w-6xl flex-col gap-4">
      <PageHeader
        title={person.name}
        breadcrumb={back}
        description={description}
        actions={
          <>
            <DatePicker aria-label={WORDS.asOf} value={asOf ?? format.today} formatDate={format.day} onValueChange={(day) => showDay(day ?? undefined)} className="w-44" />
            {asOf && (
              <Button variant="ghost" onClick={() => showDay(undefined)}>
                {WORDS.backToToday}
              </Button>
            )}
            {linkShown("/people/leave") && (
              <Link to="/people/leave" search={{ tab: "balances", employee: person.id } as never} className={buttonClass("ghost")}>
                {WORDS.leave}
              </Link>
            )}
            {stored && (
              <Button variant="outline" onClick={() => setOpen("edit")}>
                {WORDS.editDetails}
              </Button>
            )}
            {canRehire && <Button onClick={() => setOpen("rehire")}>{WORDS.rehire}</Button>}
            {canRecord && (
              <Button variant="outline" onClick={() => setOpen("change")}>
                {WORDS.recordChange}
              </Button>
            )}
            {exitsShown &&
              (leaving ? (
                <Link to="/people/exits" search={{ exit: leaving.id } as never} className={buttonClass("ghost")}>
                  {WORDS.openExit}
                </Link>
              ) : (
                <Link to="/people/exits" search={{ leaver: person.id } as never} className={buttonClass("ghost")}>
                  {WORDS.startExit}
                </Link>
              ))}
          </>
        }
      />
      <WaitingChanges employeeId={person.id} />
      {profile.warnings.length > 0 && (
        <Alert variant="warning">
          <AlertDescription>
            <ul className="ml-4 list-disc">
              {profile.warnings.map((warning, index) => (
                <li key={`${warning.code}-${index}`}>{warning.text}</li>
              ))}
            </ul>
          </AlertDescription>
        </Alert>
      )}
      <div className="grid gap-4 lg:grid-cols-2">
        {groups.map(([klass, rows]) => (
          <FieldCard key={klass} klass={klass} rows={rows} profile={profile} format={format} names={names} action={actionOf(klass)}>
            {klass === "pay" && pay.kind === "hidden" && <p className="text-sm text-muted-foreground">{WORDS.payHidden}</p>}
          </FieldCard>
        ))}
        <LoginCard profile={profile} />
        <DocumentsCard employeeId={person.id} format={format} />
        <ContractsCard employeeId={person.id} employeeName={person.name} format={format} />
        <PersonTasks employeeId={person.id} format={format} />
      </div>
      <HistoryCard employeeId={person.id} format={format} />
      {open === "edit" && stored && <EditDialog stored={stored} shown={editable(profile)} format={format} onClose={() => setOpen(null)} />}
      {open === "change" && <ChangeDialog employeeId={person.id} format={format} onClose={() => setOpen(null)} />}
      {open === "rehire" && <RehireDialog profile={profile} format={format} onClose={() => setOpen(null)} />}
      {open === "pay" && pay.kind === "value" && <PayChangeDialog employeeId={person.id} pay={pay.value} format={format} onClose={() => setOpen(null)} />}
      <NoteDialog
        open={open === "confirm"}
        onOpenChange={(next) => !next && setOpen(null)}
        method="confirmPayDetailChange"
        title={WORDS.confirmPayDetails}
        description={WORDS.confirmPayDetailsHint}
        noteOptional
        confirmLabel={WORDS.confirm}
        onConfirm={async (note) => {
          await attempt(() => db.confirmPayDetailChange({ id: person.id, note }));
          toast.success(WORDS.payDetailsConfirmed);
          void invalidateBooks();
        }}
      />
    </section>
  );
}
