// The add sheet's review: what the package adds (each list with its fields and the kind
// of entry each takes), does, keeps and needs, its automatic tasks in sentences, how
// often they run, and who may use it (toggles per role).
import { useId, useState } from "react";
import { shownInForms, type Manifest } from "@/ext-common/manifest";
import { FIELD_KINDS, fieldLabel } from "@/ext-common/words";
import { Alert, AlertDescription, Checkbox, Select } from "@/kit";
import { PackageDiagram } from "./diagram";
import {
  changeSizeLine,
  inspectionProblem,
  oftenLine,
  ownerRole,
  rolesToAdd,
  shownRoles,
  toggleGrant,
  workflowLines,
  type ExtInspect,
  type Grants,
} from "./add-rules";

function Section({ title, items, none }: { title: string; items: string[]; none?: string }) {
  if (!items.length && !none) return null;
  return (
    <section className="flex flex-col gap-1">
      <h3 className="text-sm font-medium">{title}</h3>
      {items.length ? (
        <ul className="list-disc pl-5 text-sm text-muted-foreground">
          {items.map((item, index) => (
            <li key={index}>{item}</li>
          ))}
        </ul>
      ) : (
        <p className="text-sm text-muted-foreground">{none}</p>
      )}
    </section>
  );
}

/** Under "What it adds": each list's fields with the kind of entry each takes. */
function ListFields({ manifest }: { manifest: Manifest }) {
  const lists = manifest.records.map((record) => ({ record, fields: record.fields.filter(shownInForms) })).filter(({ fields }) => fields.length > 0);
  if (!lists.length) return null;
  return (
    <div className="flex flex-col gap-2 pl-5">
      {lists.map(({ record, fields }) => (
        <div key={record.type} className="flex flex-col gap-0.5 text-sm">
          <p className="font-medium">{record.label.many}</p>
          <dl aria-label={`Fields of ${record.label.many}`} className="grid grid-cols-[auto_1fr] gap-x-4 text-muted-foreground">
            {fields.map((field) => (
              <div key={field.key} className="contents" data-slot="field-kind">
                <dt>{fieldLabel(field)}</dt>
                <dd>{FIELD_KINDS[field.type] ?? field.type}</dd>
              </div>
            ))}
          </dl>
        </div>
      ))}
    </div>
  );
}

function WhoCanUse({ manifest, grants, onChange }: { manifest: Manifest; grants: Grants; onChange: (grants: Grants) => void }) {
  const [extra, setExtra] = useState<string[]>([]);
  const roles = [...shownRoles(manifest), ...extra];
  const addable = rolesToAdd(roles);
  const headingId = useId();
  const permissions = manifest.permissions ?? [];
  const grantsOf = (role: string) => grants[role] ?? (ownerRole(role) ? permissions.map((permission) => permission.id) : []);
  return (
    <section className="flex flex-col gap-2" aria-labelledby={headingId}>
      <h3 id={headingId} className="text-sm font-medium">
        Who can use it
      </h3>
      <ul className="flex flex-col gap-2">
        {roles.map((role) => (
          <li key={role} className="rounded-md border p-2 text-sm" data-slot="role-grants">
            <div className="font-medium">{role}</div>
            <div className="mt-1 flex flex-wrap gap-x-4 gap-y-1">
              {permissions.map((permission) => (
                <label key={permission.id} className="flex items-center gap-2">
                  <Checkbox
                    aria-label={`${role}: ${permission.label}`}
                    checked={ownerRole(role) || grantsOf(role).includes(permission.id)}
                    disabled={ownerRole(role)}
                    onCheckedChange={(on) => onChange(toggleGrant(grants, role, permission.id, on))}
                  />
                  {permission.label}
                </label>
              ))}
            </div>
          </li>
        ))}
      </ul>
      {addable.length > 0 && (
        <Select
          aria-label="Add a role"
          placeholder="Add a role"
          value=""
          items={addable.map((role) => ({ value: role, label: role }))}
          onValueChange={(role) => setExtra((now) => [...now, role])}
          className="w-48"
        />
      )}
    </section>
  );
}

export function AddReview({ reply, manifest, grants, onGrants }: { reply: ExtInspect; manifest: Manifest | null; grants: Grants; onGrants: (grants: Grants) => void }) {
  const problem = inspectionProblem(reply);
  const preview = reply.preview;
  const size = changeSizeLine(reply);
  const listName = (type: string) => manifest?.records.find((record) => record.type === type)?.label.many ?? type;
  return (
    <div className="flex flex-col gap-4">
      {preview && <p className="text-sm">{preview.summary}</p>}
      {size && (
        <section className="flex flex-col gap-1" data-slot="change-size">
          <h3 className="text-sm font-medium">How big the update is</h3>
          <p className="text-sm text-muted-foreground">{size}</p>
        </section>
      )}
      {problem && (
        <Alert variant="destructive" data-slot="refusal">
          <AlertDescription>{problem}</AlertDescription>
        </Alert>
      )}
      {preview && (
        <>
          <Section title="What it adds" items={preview.adds} />
          {manifest && <ListFields manifest={manifest} />}
          <Section title="Can do" items={preview.canDo} />
          <Section title="What it keeps about people" items={preview.stores} none="Nothing about people" />
          <Section title="Needs" items={preview.needs} none="Nothing else" />
          {preview.workflows.length > 0 && (
            <section className="flex flex-col gap-1">
              <h3 className="text-sm font-medium">Automatic tasks</h3>
              <ul className="flex flex-col gap-2 text-sm text-muted-foreground">
                {preview.workflows.map((workflow) => (
                  <li key={workflow.id}>
                    {workflowLines(workflow).map((line, index) => (
                      <p key={index}>{line}</p>
                    ))}
                  </li>
                ))}
              </ul>
            </section>
          )}
          {preview.diagram && <PackageDiagram diagram={preview.diagram} name={preview.title} listName={listName} />}
          {manifest && <WhoCanUse manifest={manifest} grants={grants} onChange={onGrants} />}
          <section className="flex flex-col gap-1">
            <h3 className="text-sm font-medium">About how often it will run</h3>
            <p className="text-sm text-muted-foreground">{oftenLine(reply.expectedRunsPerDay, reply.runsPerDayCap)}</p>
          </section>
        </>
      )}
    </div>
  );
}
