// Settings → Approvals: the rules that hold documents for approval, each in the
// engine's own sentence, with adding, changing and switching a rule off or on again.
// `?add=1` (the home's "Set rule") opens a new rule at once.
import { useQueries, useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useEffect, useMemo, useState } from "react";
import { policiesQuery } from "@/approval-common/approval-reads";
import type { ApprovalPolicy } from "@/approval-common/approval-records";
import { BUILT_IN_ROLES } from "@/engine/catalogue";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import {
  Badge,
  Button,
  Card,
  CardAction,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  ConfirmDialog,
  EmptyState,
  fieldMoney,
  localeForPack,
  RetryAlert,
  Skeleton,
} from "@/kit";
import { toast } from "@/notify/notify";
import { moduleOn } from "@/page/gate";
import { useFrame } from "@/page/frame-context";
import { settingsArea } from "../areas";
import { RowMenu } from "../dimensions/row-menu";
import { SettingsFrame } from "../frame/settings-frame";
import { openCloudBookId, useMembers, useRoles } from "../team/team-data";
import { PolicyDialog } from "./policy-dialog";
import { DEVICE_OWNER, DOC_KINDS, docKindLabel, draftOf, newDraft, orderPolicies, type PolicyDraft } from "./policy-rules";
import { POLICY_WORDS } from "./policy-words";
import { engineSentence } from "@/notify/engine-sentence";

const APPROVING_ROLES = Object.entries(BUILT_IN_ROLES)
  .filter(([, grants]) => grants.includes("approvals.approve"))
  .map(([name]) => name);

/** Who a step can name: the team's members and roles that may approve on cloud books, the device's owner here. */
function useApprovers(): { roles: string[]; people: { id: string; name: string }[] } {
  const bookId = openCloudBookId();
  const members = useMembers(bookId ?? "", !!bookId);
  const roles = useRoles(bookId ?? "", !!bookId);
  return useMemo(() => {
    if (!bookId) return { roles: APPROVING_ROLES, people: [{ id: DEVICE_OWNER, name: POLICY_WORDS.you }] };
    const custom = (roles.data ?? []).filter((role) => !role.builtin && role.permissions.includes("approvals.approve")).map((role) => role.name);
    const people = (members.data ?? []).filter((member) => member.status === "active").map((member) => ({ id: member.userId, name: member.name || member.email }));
    return { roles: [...APPROVING_ROLES, ...custom], people };
  }, [bookId, members.data, roles.data]);
}

function PolicyRow({
  policy,
  sentence,
  canEdit,
  onEdit,
  onSwitch,
}: {
  policy: ApprovalPolicy;
  sentence: string | undefined;
  canEdit: boolean;
  onEdit: () => void;
  onSwitch: () => void;
}) {
  const text = sentence ?? docKindLabel(policy.docKind);
  return (
    <li data-slot="approval-policy" data-active={policy.active} className="flex items-center justify-between gap-3 py-3">
      <div className={policy.active ? "text-sm" : "text-sm text-muted-foreground"}>
        {sentence === undefined ? <Skeleton className="h-4 w-64" /> : text}
        {!policy.active && (
          <Badge variant="secondary" className="ml-2">
            {POLICY_WORDS.off}
          </Badge>
        )}
      </div>
      {canEdit && (
        <RowMenu
          name={text}
          actions={[
            { label: POLICY_WORDS.edit, onSelect: onEdit },
            { label: policy.active ? POLICY_WORDS.switchOff : POLICY_WORDS.switchOn, onSelect: onSwitch },
          ]}
        />
      )}
    </li>
  );
}

export function ApprovalsPage() {
  const area = settingsArea("approvals");
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { add?: true };
  const locale = localeForPack(frame.packId);
  const currency = frame.status?.company?.currency ?? null;
  const codec = useMemo(() => fieldMoney(currency, locale), [currency, locale]);
  const approvers = useApprovers();
  const readable = frame.offers("listApprovalPolicies");
  const canEdit = frame.offers("saveApprovalPolicy");
  const policies = useQuery({ ...policiesQuery, enabled: readable });
  const list = useMemo(() => orderPolicies(policies.data ?? []), [policies.data]);
  const sentences = useQueries({
    queries: list.map((policy) => ({
      queryKey: ["db", "renderApprovalPolicy", policy],
      queryFn: async () => (await db.renderApprovalPolicy(policy)) as string,
      meta: { inlineError: true },
    })),
  });
  const [editing, setEditing] = useState<PolicyDraft | null>(null);
  const [switching, setSwitching] = useState<ApprovalPolicy | null>(null);
  // A device book has one person, who may approve their own documents until a team joins.
  const freshDraft = () => newDraft(DOC_KINDS.find((kind) => !kind.module || moduleOn(frame.gate, kind.module))?.id ?? "journal", !frame.isCloud);

  // `?add=` opens a new rule once the features are known; the address then drops it.
  const [addAsked, setAddAsked] = useState(false);
  if (search.add && !addAsked && frame.modulesReady) {
    setAddAsked(true);
    if (canEdit) setEditing(freshDraft());
  }
  useEffect(() => {
    if (search.add && addAsked) void navigate({ to: "/settings/approvals", search: {}, replace: true });
  }, [search.add, addAsked, navigate]);

  const switchPolicy = async (policy: ApprovalPolicy, on: boolean) => {
    try {
      if (on) await db.saveApprovalPolicy({ ...policy, branchId: policy.branchId ?? undefined, active: true });
      else await db.deleteApprovalPolicy(policy.id);
      await invalidateBooks();
      toast.success(on ? POLICY_WORDS.switchedOn : POLICY_WORDS.switchedOff);
    } catch (error) {
      toast.error(engineSentence(error));
      throw error;
    }
  };

  const kindsFor = (draft: PolicyDraft) =>
    DOC_KINDS.filter((kind) => kind.id === draft.docKind || !kind.module || moduleOn(frame.gate, kind.module)).map((kind) => kind.id);

  let body;
  if (!readable) body = <EmptyState bordered title={POLICY_WORDS.featureOff} />;
  else if (policies.isPending) body = <Skeleton className="h-32 w-full" />;
  else if (policies.error) body = <RetryAlert title={POLICY_WORDS.loadFailed} onRetry={() => void policies.refetch()} error={policies.error} />;
  else if (list.length === 0)
    body = (
      <EmptyState
        bordered
        title={POLICY_WORDS.emptyTitle}
        description={POLICY_WORDS.emptyBody}
        action={canEdit ? <Button onClick={() => setEditing(freshDraft())}>{POLICY_WORDS.add}</Button> : undefined}
      />
    );
  else
    body = (
      <Card>
        <CardHeader>
          <CardTitle>{POLICY_WORDS.listTitle}</CardTitle>
          <CardDescription>{POLICY_WORDS.listHelp}</CardDescription>
          {canEdit && (
            <CardAction>
              <Button size="sm" onClick={() => setEditing(freshDraft())}>
                {POLICY_WORDS.add}
              </Button>
            </CardAction>
          )}
        </CardHeader>
        <CardContent>
          <ul className="flex flex-col divide-y">
            {list.map((policy, index) => (
              <PolicyRow
                key={policy.id}
                policy={policy}
                sentence={sentences[index]?.data}
                canEdit={canEdit}
                onEdit={() => setEditing(draftOf(policy, codec.format))}
                onSwitch={() => (policy.active ? setSwitching(policy) : void switchPolicy(policy, true).catch(() => undefined))}
              />
            ))}
          </ul>
        </CardContent>
      </Card>
    );

  return (
    <SettingsFrame title={area.title} description={area.description}>
      {body}
      {editing && (
        <PolicyDialog
          initial={editing}
          kinds={kindsFor(editing)}
          roles={approvers.roles}
          people={approvers.people}
          currencyCode={currency}
          readMinimum={(text) => codec.parse(text)}
          onClose={() => setEditing(null)}
        />
      )}
      {switching && (
        <ConfirmDialog
          open
          onOpenChange={(open) => !open && setSwitching(null)}
          title={POLICY_WORDS.offTitle}
          description={POLICY_WORDS.offBody}
          confirmLabel={POLICY_WORDS.switchOff}
          destructive
          onConfirm={() => switchPolicy(switching, false)}
        />
      )}
    </SettingsFrame>
  );
}
