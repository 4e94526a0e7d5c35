// The current checklists with their version and whether they are in use; each opens
// in the editor, and a new one can be added.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Card, CardAction, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { templatesQuery } from "./checklist-reads";
import { currentTemplates } from "./checklist-rules";
import type { ChecklistTemplate } from "./checklist-types";
import { CHECKLIST_WORDS as W } from "./checklist-words";
import { TemplateDialog } from "./template-dialog";

export function TemplatesCard() {
  const templates = useQuery(templatesQuery);
  const canSave = useMethodsAllowed("saveChecklistTemplate");
  const [editing, setEditing] = useState<ChecklistTemplate | "new" | null>(null);
  const current = currentTemplates(templates.data ?? []);

  let body;
  if (templates.isPending) body = <Skeleton className="h-16" />;
  else if (templates.isError) body = <RetryAlert title={W.loadFailed} onRetry={() => void templates.refetch()} error={templates.error} />;
  else if (current.length === 0) body = <EmptyState size="sm" title={W.noChecklists} description={W.noChecklistsHint} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={W.checklists}>
        {current.map((template) => (
          <li key={template.id} className="flex flex-wrap items-center justify-between gap-2 py-2 text-sm">
            <span className="flex flex-col">
              <span className="font-medium">{template.name}</span>
              <span className="text-muted-foreground">{[template.name === W.kinds[template.kind] ? null : W.kinds[template.kind], W.itemsCount(template.items.length)].filter(Boolean).join(" · ")}</span>
            </span>
            <span className="flex flex-wrap items-center gap-2">
              <Badge variant="outline">{W.versionBadge(template.version)}</Badge>
              {template.firstUsedAt && <Badge variant="info">{W.used}</Badge>}
              {canSave && (
                <Button size="xs" variant="ghost" aria-label={W.editFor(template.name)} onClick={() => setEditing(template)}>
                  {W.edit}
                </Button>
              )}
            </span>
          </li>
        ))}
      </ul>
    );
  return (
    <Card size="sm" role="region" aria-label={W.checklists}>
      <CardHeader>
        <CardTitle>{W.checklists}</CardTitle>
        <CardDescription>{W.checklistsHint}</CardDescription>
        {canSave && (
          <CardAction>
            <Button size="sm" variant="outline" onClick={() => setEditing("new")}>
              {W.newChecklist}
            </Button>
          </CardAction>
        )}
      </CardHeader>
      <CardContent>{body}</CardContent>
      {editing && <TemplateDialog template={editing === "new" ? undefined : editing} onClose={() => setEditing(null)} />}
    </Card>
  );
}
