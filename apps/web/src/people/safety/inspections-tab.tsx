// Inspection checklists, due ones flagged, each with when it was last done and is next due;
// writing a checklist, recording an inspection against it, and the latest inspections with
// their failed checks and the actions still open on them.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Card, CardAction, CardContent, CardHeader, CardTitle, EmptyState, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { usePeopleFormat } from "../people-format";
import { InspectionDialog, TemplateDialog } from "./inspection-dialogs";
import { inspectionsQuery } from "./safety-reads";
import type { InspectionTemplate } from "./safety-types";
import { SAFETY_WORDS as W } from "./safety-words";

export function InspectionsTab() {
  const format = usePeopleFormat();
  const view = useQuery(inspectionsQuery);
  const canTemplate = useMethodsAllowed("saveInspectionTemplate");
  const canRecord = useMethodsAllowed("recordInspection");
  const [editing, setEditing] = useState<InspectionTemplate | "new" | null>(null);
  const [recording, setRecording] = useState<InspectionTemplate | null>(null);
  if (view.isPending) return <Skeleton className="h-32" />;
  if (view.isError) return <RetryAlert title={W.loadFailed} onRetry={() => void view.refetch()} error={view.error} />;
  const { templates, recent } = view.data;
  return (
    <div className="flex flex-col gap-4">
      <Card size="sm" role="region" aria-label={W.inspections}>
        <CardHeader>
          <CardTitle>{W.inspections}</CardTitle>
          {canTemplate && (
            <CardAction>
              <Button size="sm" variant="outline" onClick={() => setEditing("new")}>
                {W.newChecklist}
              </Button>
            </CardAction>
          )}
        </CardHeader>
        <CardContent>
          {templates.length === 0 ? (
            <EmptyState size="sm" title={W.noTemplates} description={W.noTemplatesHint} />
          ) : (
            <ul className="flex flex-col divide-y text-sm">
              {templates.map((template) => (
                <li key={template.id} aria-label={template.input.name} className="flex flex-wrap items-center justify-between gap-2 py-2">
                  <span className="flex min-w-0 flex-col">
                    <span className="font-medium">{template.input.name}</span>
                    <span className="text-muted-foreground">
                      {[template.input.area, W.everies[template.input.every], template.lastDoneOn && W.lastDone(format.day(template.lastDoneOn)), !template.input.archived && W.nextDue(format.day(template.nextDueOn))].filter(Boolean).join(" · ")}
                    </span>
                  </span>
                  <span className="flex flex-wrap items-center gap-1">
                    {template.due && <Badge variant="warning">{W.dueNow}</Badge>}
                    {template.input.archived && <Badge variant="secondary">{W.archived}</Badge>}
                    {canTemplate && (
                      <Button size="xs" variant="ghost" aria-label={W.editChecklist(template.input.name)} onClick={() => setEditing(template)}>
                        {W.edit}
                      </Button>
                    )}
                    {canRecord && !template.input.archived && (
                      <Button size="xs" variant="outline" aria-label={W.recordTitle(template.input.name)} onClick={() => setRecording(template)}>
                        {W.record}
                      </Button>
                    )}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      <Card size="sm" role="region" aria-label={W.recent}>
        <CardHeader>
          <CardTitle>{W.recent}</CardTitle>
        </CardHeader>
        <CardContent>
          {recent.length === 0 ? (
            <EmptyState size="sm" title={W.noRecent} />
          ) : (
            <ul className="flex flex-col divide-y text-sm">
              {recent.map((inspection) => (
                <li key={inspection.id} aria-label={`${inspection.templateName} · ${format.day(inspection.input.doneOn)}`} className="flex flex-wrap items-center justify-between gap-2 py-2">
                  <span className="flex min-w-0 flex-col">
                    <span className="font-medium">{inspection.templateName}</span>
                    <span className="text-muted-foreground">{[format.day(inspection.input.doneOn), inspection.input.inspector, inspection.input.findings].filter(Boolean).join(" · ")}</span>
                  </span>
                  <span className="flex flex-wrap items-center gap-1">
                    <Badge variant={inspection.issues > 0 ? "warning" : "success"}>{W.issues(inspection.issues)}</Badge>
                    {inspection.openActions > 0 && <Badge variant="info">{W.openCount(inspection.openActions)}</Badge>}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>
      {editing && <TemplateDialog template={editing === "new" ? undefined : editing} format={format} onClose={() => setEditing(null)} />}
      {recording && <InspectionDialog template={recording} format={format} onClose={() => setRecording(null)} />}
    </div>
  );
}
