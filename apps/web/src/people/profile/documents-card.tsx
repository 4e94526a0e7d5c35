// The person's documents as the engine lists them for this viewer: documents of a guarded
// class reach only those allowed to see them, archived ones are marked.
import { useQuery } from "@tanstack/react-query";
import { Badge, Card, CardContent, CardHeader, CardTitle, EmptyState, RetryAlert, Skeleton } from "@/kit";
import type { PeopleFormat } from "../people-format";
import { documentsQuery } from "../people-reads";
import { WORDS } from "../people-words";

export function DocumentsCard({ employeeId, format }: { employeeId: string; format: PeopleFormat }) {
  const documents = useQuery(documentsQuery(employeeId));
  let body;
  if (documents.isPending) body = <Skeleton className="h-16" />;
  else if (documents.isError) body = <RetryAlert title={WORDS.loadFailed} onRetry={() => void documents.refetch()} />;
  else if (documents.data.length === 0) body = <EmptyState size="sm" title={WORDS.noDocuments} />;
  else
    body = (
      <ul className="flex flex-col divide-y">
        {documents.data.map((document) => (
          <li key={document.id} className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm">
            <span className="font-medium">{document.input.title}</span>
            <span className="flex flex-wrap items-center gap-2 text-muted-foreground">
              <Badge variant="outline">{WORDS.documentClasses[document.input.fieldClass] ?? document.input.fieldClass}</Badge>
              {document.input.expiresOn && <span>{WORDS.expires(format.day(document.input.expiresOn))}</span>}
              {document.archived && <Badge variant="secondary">{WORDS.archivedBadge}</Badge>}
            </span>
          </li>
        ))}
      </ul>
    );
  return (
    <Card size="sm" role="region" aria-label={WORDS.documents}>
      <CardHeader>
        <CardTitle>{WORDS.documents}</CardTitle>
      </CardHeader>
      <CardContent>{body}</CardContent>
    </Card>
  );
}
