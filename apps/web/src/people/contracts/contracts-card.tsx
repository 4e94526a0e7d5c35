// The person's contract versions, newest first: each with its status, period, signing and
// the Employment Act warnings on its particulars. A draft is edited and issued, an issued
// or signed version is marked signed with its uploaded copy, every version opens as a PDF,
// and a new version starts from the newest one's terms.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Card, CardAction, CardContent, CardHeader, CardTitle, EmptyState, GatedConfirmDialog, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { attachmentBlob, attachmentBytes } from "@/files/attachment-view";
import { downloadFile } from "@/files/save";
import { toast } from "@/notify/notify";
import type { PeopleFormat } from "../people-format";
import { WORDS as PEOPLE_WORDS } from "../people-words";
import { attempt } from "../people-write";
import { WarningList } from "../warning-list";
import { ContractDialog } from "./contract-dialog";
import { contractSteps, newestContract } from "./contract-rules";
import type { EmployeeContract, HrFile } from "./contract-types";
import { CONTRACT_WORDS as WORDS } from "./contract-words";
import { contractsQuery } from "./contracts-reads";
import { SignDialog } from "./sign-dialog";

const STATUS_BADGES = { draft: "outline", issued: "info", signed: "success", superseded: "secondary" } as const;

async function openPdf(contract: EmployeeContract): Promise<void> {
  const file = (await attempt(() => db.contractPdf(contract.id))) as HrFile;
  downloadFile(attachmentBlob(attachmentBytes(file.bytes)).blob, file.name);
}

type Editing = { contract: EmployeeContract | null; basis: EmployeeContract | null };

export function ContractsCard({ employeeId, employeeName, format }: { employeeId: string; employeeName: string; format: PeopleFormat }) {
  const contracts = useQuery(contractsQuery(employeeId));
  const canSave = useMethodsAllowed("saveContract");
  const canIssue = useMethodsAllowed("issueContract");
  const canSign = useMethodsAllowed(["addHrAttachment", "markContractSigned"]);
  const canPrint = useMethodsAllowed("contractPdf");
  const [editing, setEditing] = useState<Editing | null>(null);
  const [issuing, setIssuing] = useState<EmployeeContract | null>(null);
  const [signing, setSigning] = useState<EmployeeContract | null>(null);
  const versions = [...(contracts.data ?? [])].sort((a, b) => b.version - a.version);

  const row = (contract: EmployeeContract) => {
    const steps = contractSteps(contract);
    const { input } = contract;
    const period = input.endDate ? WORDS.fromTo(format.day(input.startDate), format.day(input.endDate)) : WORDS.from(format.day(input.startDate));
    return (
      <li key={contract.id} className="flex flex-col gap-2 py-3 text-sm" data-slot="contract-row" aria-label={WORDS.version(contract.version)}>
        <div className="flex flex-wrap items-center justify-between gap-2">
          <span className="flex flex-wrap items-center gap-2">
            <span className="font-medium">{WORDS.version(contract.version)}</span>
            <Badge variant={STATUS_BADGES[contract.status]}>{WORDS.statuses[contract.status]}</Badge>
            <span className="text-muted-foreground">{[PEOPLE_WORDS.contractKinds[input.kind], period].join(" · ")}</span>
          </span>
          <span className="flex flex-wrap items-center gap-1">
            {canSave && steps.edit && (
              <Button size="xs" variant="ghost" onClick={() => setEditing({ contract, basis: null })}>
                {WORDS.editDraft}
              </Button>
            )}
            {canIssue && steps.issue && (
              <Button size="xs" variant="outline" onClick={() => setIssuing(contract)}>
                {WORDS.issue}
              </Button>
            )}
            {canSign && steps.sign && (
              <Button size="xs" variant="outline" onClick={() => setSigning(contract)}>
                {WORDS.markSigned}
              </Button>
            )}
            {canPrint && (
              <Button size="xs" variant="ghost" aria-label={`${WORDS.openPdf} ${WORDS.version(contract.version)}`} onClick={() => void openPdf(contract).catch(() => undefined)}>
                {WORDS.openPdf}
              </Button>
            )}
          </span>
        </div>
        {(contract.signedAt || contract.employeeAckAt) && (
          <p className="text-muted-foreground">
            {[contract.signedAt && WORDS.signedOn(format.day(contract.signedAt.slice(0, 10))), contract.employeeAckAt && WORDS.acknowledgedOn(format.day(contract.employeeAckAt.slice(0, 10)))].filter(Boolean).join(" · ")}
          </p>
        )}
        {contract.status !== "superseded" && <WarningList warnings={contract.warnings} />}
      </li>
    );
  };

  let body;
  if (contracts.isPending) body = <Skeleton className="h-16" />;
  else if (contracts.isError) body = <RetryAlert title={WORDS.loadFailed} onRetry={() => void contracts.refetch()} error={contracts.error} />;
  else if (versions.length === 0) body = <EmptyState size="sm" title={WORDS.noContracts} description={WORDS.noContractsHint} />;
  else body = <ul className="flex flex-col divide-y">{versions.map(row)}</ul>;

  return (
    <Card size="sm" role="region" aria-label={WORDS.contracts} className="lg:col-span-2">
      <CardHeader>
        <CardTitle>{WORDS.contracts}</CardTitle>
        {canSave && contracts.isSuccess && (
          <CardAction>
            <Button size="sm" variant="outline" onClick={() => setEditing({ contract: null, basis: newestContract(versions) })}>
              {versions.length === 0 ? WORDS.newContract : WORDS.newVersion}
            </Button>
          </CardAction>
        )}
      </CardHeader>
      <CardContent>{body}</CardContent>
      {editing && <ContractDialog employeeId={employeeId} employeeName={employeeName} editing={editing.contract} basis={editing.basis} format={format} onClose={() => setEditing(null)} />}
      {signing && <SignDialog contract={signing} onClose={() => setSigning(null)} />}
      <GatedConfirmDialog
        open={issuing !== null}
        onOpenChange={(open) => !open && setIssuing(null)}
        method="issueContract"
        title={issuing ? WORDS.issueTitle(issuing.version) : ""}
        description={WORDS.issueHint}
        confirmLabel={WORDS.issue}
        onConfirm={async () => {
          if (!issuing) return;
          await attempt(() => db.issueContract(issuing.id));
          toast.success(WORDS.issued(issuing.version));
          void invalidateBooks();
        }}
      />
    </Card>
  );
}
