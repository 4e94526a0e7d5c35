// The person's documents as the engine lists them for this viewer: documents of a guarded
// class reach only those allowed to see them, archived ones are marked. Adding one and
// archiving are offered where they are served.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Card, CardAction, CardContent, CardHeader, CardTitle, EmptyState, GatedConfirmDialog, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import type { EmployeeDocument } from "../people-types";
import { saveDocumentFile } from "../me/me-files";
import { attempt } from "../people-write";
import { DocumentDialog } from "./document-dialog";
import type { PeopleFormat } from "../people-format";
import { documentsQuery } from "../people-reads";
import { WORDS } from "../people-words";

export function DocumentsCard({ employeeId, format }: { employeeId: string; format: PeopleFormat }) {
  const documents = useQuery(documentsQuery(employeeId));
  const canAdd = useMethodsAllowed(["addHrAttachment", "saveEmployeeDocument"]);
  const canArchive = useMethodsAllowed("archiveEmployeeDocument");
  const canDownload = useMethodsAllowed("employeeDocumentFile");
  const [adding, setAdding] = useState(false);
  const [archiving, setArchiving] = useState<EmployeeDocument | null>(null);
  let body;
  if (documents.isPending) body = <Skeleton className="h-16" />;
  else if (documents.isError) body = <RetryAlert title={WORDS.loadFailed} onRetry={() => void documents.refetch()} error={documents.error} />;
  else if (documents.data.length === 0) body = <EmptyState size="sm" title={WORDS.noDocuments} />;
  else
    body = (
      <ul className="flex flex-col divide-y">
        {documents.data.map((document) => (
          <li key={document.id} className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm">
            <span className="font-medium">{document.input.title}</span>
            <span className="flex flex-wrap items-center gap-2 text-muted-foreground">
              <Badge variant="outline">{document.input.fieldClass === "pay" ? WORDS.documentClassPay : (WORDS.documentClasses[document.input.fieldClass] ?? document.input.fieldClass)}</Badge>
              {document.input.expiresOn && <span>{WORDS.expires(format.day(document.input.expiresOn))}</span>}
              <span>{WORDS.documentKinds[document.input.kind] ?? document.input.kind}</span>
              {document.archived && <Badge variant="secondary">{WORDS.archivedBadge}</Badge>}
              {canDownload && (
                <Button size="xs" variant="ghost" aria-label={WORDS.downloadFor(document.input.title)} onClick={() => void saveDocumentFile(() => db.employeeDocumentFile(document.id)).catch(() => undefined)}>
                  {WORDS.download}
                </Button>
              )}
              {canArchive && !document.archived && (
                <Button size="xs" variant="ghost" onClick={() => setArchiving(document)}>
                  {WORDS.archive}
                </Button>
              )}
            </span>
          </li>
        ))}
      </ul>
    );
  return (
    <Card size="sm" role="region" aria-label={WORDS.documents}>
      <CardHeader>
        <CardTitle>{WORDS.documents}</CardTitle>
        {canAdd && (
          <CardAction>
            <Button size="sm" variant="outline" onClick={() => setAdding(true)}>
              {WORDS.addDocument}
            </Button>
          </CardAction>
        )}
      </CardHeader>
      <CardContent>{body}</CardContent>
      {adding && <DocumentDialog employeeId={employeeId} format={format} onClose={() => setAdding(false)} />}
      <GatedConfirmDialog
        open={archiving !== null}
        onOpenChange={(open) => !open && setArchiving(null)}
        method="archiveEmployeeDocument"
        title={WORDS.archiveTitle}
        description={WORDS.archiveHint}
        confirmLabel={WORDS.archive}
        onConfirm={async () => {
          if (!archiving) return;
          await attempt(() => db.archiveEmployeeDocument(archiving.id));
          toast.success(WORDS.archived);
          void invalidateBooks();
        }}
      />
    </Card>
  );
}
