// The policies the business asks the employee to read, and its privacy notice: each opens
// to be read, and the version read is acknowledged from there. An acknowledgement belongs
// to one version, so a new version asks again.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, ResponsiveDialog, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { POLICY_WORDS } from "../policies/policy-words";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { myPoliciesQuery, myPrivacyNoticeQuery } from "./me-reads";
import type { MyPolicy } from "./me-types";
import { ME_WORDS as WORDS } from "./me-words";

type Acknowledge = "acknowledgePolicy" | "acknowledgePrivacyNotice";

function PolicyReader({ policy, method, readOnly, onClose }: { policy: MyPolicy; method: Acknowledge; readOnly: boolean; onClose: () => void }) {
  const canAcknowledge = useMethodsAllowed(method) && !readOnly && !policy.acknowledgedAt;
  const [busy, setBusy] = useState(false);
  const acknowledge = async () => {
    setBusy(true);
    try {
      await attempt(() => db[method]({ policyId: policy.id, version: policy.input.version }));
      toast.success(WORDS.acknowledgedToast);
      void invalidateBooks();
      onClose();
    } catch {
      setBusy(false);
    }
  };
  const footer = (
    <>
      <Button variant="outline" onClick={onClose}>
        {WORDS.close}
      </Button>
      {canAcknowledge && (
        <Button disabled={busy} aria-busy={busy || undefined} onClick={() => void acknowledge()}>
          {WORDS.acknowledge}
        </Button>
      )}
    </>
  );
  const body = policy.input.bodyMd?.trim();
  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title={policy.input.title} description={WORDS.version(policy.input.version)} footer={footer} desktopClassName="sm:max-w-2xl">
      {body ? <div className="whitespace-pre-wrap break-words text-sm leading-relaxed" data-slot="policy-text">{body}</div> : <p className="text-sm text-muted-foreground">{WORDS.fileOnly}</p>}
    </ResponsiveDialog>
  );
}

function Standing({ policy }: { policy: MyPolicy }) {
  const format = usePeopleFormat();
  return policy.acknowledgedAt ? (
    <Badge variant="success">{WORDS.acknowledged(format.day(policy.acknowledgedAt.slice(0, 10)))}</Badge>
  ) : (
    <Badge variant="warning">{WORDS.notAcknowledged}</Badge>
  );
}

const kindText = (policy: MyPolicy) => POLICY_WORDS.kinds[policy.input.kind] ?? policy.input.kind;

function PolicyRow({ policy, onRead }: { policy: MyPolicy; onRead: () => void }) {
  return (
    <li className="flex items-center justify-between gap-3 py-3" data-slot="my-policy" aria-label={policy.input.title}>
      <span className="flex min-w-0 flex-col gap-1">
        <span className="font-medium break-words">{policy.input.title}</span>
        <span className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
          {kindText(policy) !== policy.input.title && <span>{kindText(policy)}</span>}
          <span>{WORDS.version(policy.input.version)}</span>
          <Standing policy={policy} />
        </span>
      </span>
      <Button size="sm" variant={policy.acknowledgedAt ? "ghost" : "outline"} onClick={onRead}>
        {WORDS.read}
      </Button>
    </li>
  );
}

/** The current policies; the privacy notice, when it has a card of its own, is read there. */
export function MyPoliciesCard({ readOnly, noticeApart }: { readOnly: boolean; noticeApart: boolean }) {
  const policies = useQuery(myPoliciesQuery);
  const notice = useQuery({ ...myPrivacyNoticeQuery, enabled: noticeApart });
  const shown = (policies.data ?? []).filter((policy) => !noticeApart || policy.id !== notice.data?.id);
  const [reading, setReading] = useState<MyPolicy | null>(null);
  let body;
  if (policies.isPending) body = <Skeleton className="h-20" />;
  else if (policies.isError) body = <RetryAlert title={WORDS.policiesFailed} onRetry={() => void policies.refetch()} error={policies.error} />;
  else if (shown.length === 0) body = <EmptyState size="sm" title={WORDS.noPolicies} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.policies}>
        {shown.map((policy) => (
          <PolicyRow key={policy.id} policy={policy} onRead={() => setReading(policy)} />
        ))}
      </ul>
    );
  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.policies}</CardTitle>
        <CardDescription>{WORDS.policiesHint}</CardDescription>
      </CardHeader>
      <CardContent>{body}</CardContent>
      {reading && <PolicyReader policy={reading} method="acknowledgePolicy" readOnly={readOnly} onClose={() => setReading(null)} />}
    </Card>
  );
}

export function PrivacyNoticeCard({ readOnly }: { readOnly: boolean }) {
  const notice = useQuery(myPrivacyNoticeQuery);
  const [reading, setReading] = useState(false);
  let body;
  if (notice.isPending) body = <Skeleton className="h-10" />;
  else if (notice.isError) body = <RetryAlert title={WORDS.privacyFailed} onRetry={() => void notice.refetch()} error={notice.error} />;
  else if (!notice.data) body = <p className="text-sm text-muted-foreground">{WORDS.noPrivacy}</p>;
  else
    body = (
      <ul className="flex flex-col" aria-label={WORDS.privacy}>
        <PolicyRow policy={notice.data} onRead={() => setReading(true)} />
      </ul>
    );
  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.privacy}</CardTitle>
        <CardDescription>{WORDS.privacyHint}</CardDescription>
      </CardHeader>
      <CardContent>{body}</CardContent>
      {reading && notice.data && <PolicyReader policy={notice.data} method="acknowledgePrivacyNotice" readOnly={readOnly} onClose={() => setReading(false)} />}
    </Card>
  );
}
