// The policies HR keeps: each row a draft to edit and issue, the current issued version
// with who has acknowledged it, or a version a later one has replaced.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { Badge, Button, Card, CardContent, EmptyState, GatedConfirmDialog, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { PageHeader } from "@/page/page-header";
import { toast } from "@/notify/notify";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { AcksDialog } from "./acks-dialog";
import { PolicyDialog } from "./policy-dialog";
import { policiesQuery } from "./policy-reads";
import { blankPolicyForm, policyFormOf, policyStanding, type HrPolicy, type PolicyForm } from "./policy-rules";
import { POLICY_WORDS as WORDS } from "./policy-words";

export function PoliciesPage() {
  const policies = useQuery(policiesQuery);
  const canSave = useMethodsAllowed("savePolicy");
  const [editing, setEditing] = useState<PolicyForm | null>(null);
  const [issuing, setIssuing] = useState<HrPolicy | null>(null);
  const [showingAcks, setShowingAcks] = useState<HrPolicy | null>(null);
  const back = (
    <Link to="/people" className="underline-offset-2 hover:underline">
      {WORDS.backToPeople}
    </Link>
  );
  const actions = canSave && <Button onClick={() => setEditing(blankPolicyForm())}>{WORDS.newPolicy}</Button>;
  let body;
  if (policies.isPending) body = <Skeleton className="h-40" />;
  else if (policies.isError) body = <RetryAlert title={WORDS.loadFailed} onRetry={() => void policies.refetch()} error={policies.error} />;
  else if (policies.data.length === 0) body = <EmptyState bordered title={WORDS.none} description={WORDS.noneHint} />;
  else
    body = (
      <Card>
        <CardContent>
          <ul className="flex flex-col divide-y" aria-label={WORDS.title}>
            {policies.data.map((policy) => (
              <PolicyRow key={policy.id} policy={policy} all={policies.data} onEdit={setEditing} onIssue={setIssuing} onAcks={setShowingAcks} />
            ))}
          </ul>
        </CardContent>
      </Card>
    );
  return (
    <section className="mx-auto flex w-full max-w-4xl flex-col gap-4">
      <PageHeader title={WORDS.title} breadcrumb={back} description={WORDS.intro} actions={actions} />
      {body}
      {editing && <PolicyDialog start={editing} onClose={() => setEditing(null)} />}
      {showingAcks && <AcksDialog policy={showingAcks} onClose={() => setShowingAcks(null)} />}
      <GatedConfirmDialog
        open={issuing !== null}
        onOpenChange={(open) => !open && setIssuing(null)}
        method="issuePolicy"
        title={WORDS.issueTitle(issuing?.input.title ?? "")}
        description={WORDS.issueHint}
        confirmLabel={WORDS.issue}
        onConfirm={async () => {
          if (!issuing) return;
          await attempt(() => db.issuePolicy(issuing.id));
          toast.success(WORDS.issued(issuing.input.title));
          void invalidateBooks();
        }}
      />
    </section>
  );
}

interface RowProps {
  policy: HrPolicy;
  all: readonly HrPolicy[];
  onEdit: (form: PolicyForm) => void;
  onIssue: (policy: HrPolicy) => void;
  onAcks: (policy: HrPolicy) => void;
}

function PolicyRow({ policy, all, onEdit, onIssue, onAcks }: RowProps) {
  const format = usePeopleFormat();
  const canSave = useMethodsAllowed("savePolicy");
  const canIssue = useMethodsAllowed("issuePolicy");
  const canReadAcks = useMethodsAllowed("hrPolicyAcks");
  const standing = policyStanding(policy, all);
  return (
    <li className="flex flex-col gap-2 py-3 sm:flex-row sm:items-center sm:justify-between" data-slot="policy-row">
      <div className="flex min-w-0 flex-col gap-1">
        <span className="font-medium">{policy.input.title}</span>
        <span className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
          <span>{WORDS.kinds[policy.input.kind]}</span>
          <span>{WORDS.version(policy.input.version)}</span>
          {policy.issuedOn && <span>{WORDS.issuedOn(format.day(policy.issuedOn))}</span>}
          <Badge variant={standing === "current" ? "default" : standing === "draft" ? "outline" : "secondary"}>{WORDS.standing[standing]}</Badge>
        </span>
      </div>
      <span className="flex flex-wrap gap-2">
        {standing === "draft" && canSave && (
          <Button size="sm" variant="outline" onClick={() => onEdit(policyFormOf(policy))}>
            {WORDS.editDraft}
          </Button>
        )}
        {standing === "draft" && canIssue && (
          <Button size="sm" onClick={() => onIssue(policy)}>
            {WORDS.issue}
          </Button>
        )}
        {standing === "current" && canSave && (
          <Button size="sm" variant="outline" onClick={() => onEdit(policyFormOf(policy))}>
            {WORDS.newVersion}
          </Button>
        )}
        {policy.issuedOn && canReadAcks && (
          <Button size="sm" variant="ghost" onClick={() => onAcks(policy)}>
            {WORDS.acks}
          </Button>
        )}
      </span>
    </li>
  );
}
