// The employee's own papers in /me: the documents HR shares with them, to download, and
// their written contracts once issued, each version with its PDF. The contract in force
// that they have not yet acknowledged asks them to; a leaver only reads.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, ConfirmDialog, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import type { EmployeeContract } from "../contracts/contract-types";
import { CONTRACT_WORDS } from "../contracts/contract-words";
import { ListCard } from "../list-card";
import { usePeopleFormat } from "../people-format";
import type { EmployeeDocument } from "../people-types";
import { WORDS as PEOPLE_WORDS } from "../people-words";
import { attempt } from "../people-write";
import { saveDocumentFile, saveQuietly } from "./me-files";
import { myContractsQuery, myDocumentsQuery } from "./me-reads";
import { contractToAcknowledge } from "./me-rules";
import { ME_WORDS as WORDS } from "./me-words";

export function MyDocumentsCard() {
  const format = usePeopleFormat();
  const documents = useQuery(myDocumentsQuery);
  const canDownload = useMethodsAllowed("myDocumentFile");
  const row = (document: EmployeeDocument) => (
    <li key={document.id} className="flex flex-wrap items-center justify-between gap-2 py-2" data-slot="my-document" aria-label={document.input.title}>
      <span className="flex min-w-0 flex-col">
        <span className="font-medium break-words">{document.input.title}</span>
        <span className="flex flex-wrap gap-2 text-muted-foreground">
          <span>{PEOPLE_WORDS.documentKinds[document.input.kind] ?? document.input.kind}</span>
          {document.input.expiresOn && <span>{PEOPLE_WORDS.expires(format.day(document.input.expiresOn))}</span>}
        </span>
      </span>
      {canDownload && (
        <Button size="sm" variant="outline" aria-label={PEOPLE_WORDS.downloadFor(document.input.title)} onClick={() => void saveDocumentFile(() => db.myDocumentFile(document.id)).catch(() => undefined)}>
          {PEOPLE_WORDS.download}
        </Button>
      )}
    </li>
  );
  return (
    <ListCard
      title={WORDS.myDocuments}
      description={WORDS.myDocumentsHint}
      read={documents}
      loadFailed={WORDS.myDocumentsFailed}
      empty={{ title: WORDS.noMyDocuments }}
      rows={(rows) => rows.map(row)}
    />
  );
}

const STATUS_BADGES = { draft: "outline", issued: "info", signed: "success", superseded: "secondary" } as const;

export function MyContractsCard({ readOnly }: { readOnly: boolean }) {
  const format = usePeopleFormat();
  const contracts = useQuery(myContractsQuery);
  const canPrint = useMethodsAllowed("myContractPdf");
  const canAcknowledge = useMethodsAllowed("acknowledgeContract") && !readOnly;
  const [acknowledging, setAcknowledging] = useState<EmployeeContract | null>(null);
  const due = contractToAcknowledge(contracts.data ?? []);
  const row = (contract: EmployeeContract) => {
    const { input } = contract;
    const period = input.endDate ? CONTRACT_WORDS.fromTo(format.day(input.startDate), format.day(input.endDate)) : CONTRACT_WORDS.from(format.day(input.startDate));
    const name = CONTRACT_WORDS.version(contract.version);
    return (
      <li key={contract.id} className="flex flex-col gap-2 py-3 sm:flex-row sm:items-center sm:justify-between" data-slot="my-contract" aria-label={name}>
        <span className="flex min-w-0 flex-col gap-1">
          <span className="flex flex-wrap items-center gap-2">
            <span className="font-medium">{name}</span>
            <Badge variant={STATUS_BADGES[contract.status]}>{CONTRACT_WORDS.statuses[contract.status]}</Badge>
          </span>
          <span className="text-muted-foreground">{[PEOPLE_WORDS.contractKinds[input.kind], period].join(" · ")}</span>
          {contract.employeeAckAt && <span className="text-muted-foreground">{CONTRACT_WORDS.acknowledgedOn(format.day(contract.employeeAckAt.slice(0, 10)))}</span>}
        </span>
        <span className="flex gap-2 self-start sm:self-auto">
          {canAcknowledge && due?.id === contract.id && (
            <Button size="sm" onClick={() => setAcknowledging(contract)}>
              {WORDS.acknowledge}
            </Button>
          )}
          {canPrint && (
            <Button size="sm" variant="outline" aria-label={`${CONTRACT_WORDS.openPdf} ${name}`} onClick={saveQuietly(() => db.myContractPdf(contract.id))}>
              {CONTRACT_WORDS.openPdf}
            </Button>
          )}
        </span>
      </li>
    );
  };
  return (
    <ListCard
      title={WORDS.myContracts}
      description={due && canAcknowledge ? WORDS.contractToAcknowledge : WORDS.myContractsHint}
      read={contracts}
      loadFailed={WORDS.myContractsFailed}
      empty={{ title: WORDS.noMyContracts }}
      rows={(rows) => [...rows].sort((a, b) => b.version - a.version).map(row)}
    >
      <ConfirmDialog
        open={acknowledging !== null}
        onOpenChange={(open) => !open && setAcknowledging(null)}
        title={acknowledging ? WORDS.acknowledgeTitle(acknowledging.version) : ""}
        description={WORDS.acknowledgeHint}
        confirmLabel={WORDS.acknowledge}
        cancelLabel={WORDS.notNow}
        onConfirm={async () => {
          if (!acknowledging) return;
          await attempt(() => db.acknowledgeContract(acknowledging.id));
          toast.success(WORDS.contractAcknowledged(acknowledging.version));
          void invalidateBooks();
        }}
      />
    </ListCard>
  );
}
