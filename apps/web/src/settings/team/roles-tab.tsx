// Roles: every role with what it allows and who has it; custom roles are made,
// copied, edited and deleted here.
import { useState } from "react";
import { useConfirm } from "@/kit/overlays/confirm";
import { ResponsiveDialog } from "@/kit/overlays/dialog";
import { Badge } from "@/kit/ui/badge";
import { Button } from "@/kit/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/kit/ui/card";
import { Checkbox, Collapsible } from "@/kit/ui/controls";
import { cloudApi } from "@/online/cloud-api";
import { InputRow } from "@/signin/parts";
import { useTeamChange } from "./team-data";
import {
  ROLE_NAME_MAX,
  checkRoleName,
  copyName,
  grantAreas,
  grantLabel,
  roleSummary,
  sortRoles,
  toggleGrant,
  type Invitation,
  type Member,
  type Role,
} from "./team-rules";
import { FieldError } from "@/kit/form/layout";

const people = (n: number) => (n === 1 ? "1 person" : `${n} people`);

interface Editing {
  name: string;
  permissions: string[];
  existing: boolean;
}

function RoleEditor({ bookId, editing, roles, onClose }: { bookId: string; editing: Editing; roles: Role[]; onClose: () => void }) {
  const change = useTeamChange(bookId);
  const [name, setName] = useState(editing.name);
  const [held, setHeld] = useState<string[]>(editing.permissions);
  const [error, setError] = useState<string | null>(null);
  const save = async () => {
    const nameError = editing.existing ? null : checkRoleName(name, roles);
    if (nameError || held.length === 0) {
      setError(nameError ?? "Tick at least one");
      return;
    }
    const saved = name.trim();
    const done = await change(() => cloudApi.saveRole(bookId, saved, held), { success: `${saved} saved` });
    if (done !== undefined) onClose();
  };
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={editing.existing ? `Edit ${editing.name}` : "New role"}
      desktopClassName="sm:max-w-2xl"
      footer={<Button onClick={() => void save()}>Save role</Button>}
    >
      <div className="grid gap-4">
        <InputRow label="Role name" value={name} maxLength={ROLE_NAME_MAX} disabled={editing.existing} onChange={setName} />
        <div className="grid gap-2">
          <p className="text-sm font-medium">What this role can do</p>
          <p className="text-xs text-muted-foreground">{roleSummary(held)}</p>
          {grantAreas().map(({ area, label, grants }) => (
            <div key={area} className="flex flex-wrap items-center gap-3 border-b py-1.5 text-sm">
              <span className="w-44 font-medium">{label}</span>
              {grants.map((grant) => (
                <label key={grant} className="flex items-center gap-1.5">
                  <Checkbox
                    checked={held.includes(grant)}
                    onCheckedChange={(on) => {
                      setHeld(toggleGrant(held, grant, on));
                      setError(null);
                    }}
                  />
                  {grant.endsWith(".view") ? "View" : grant.endsWith(".edit") ? "Edit" : grantLabel(grant)}
                </label>
              ))}
            </div>
          ))}
        </div>
        {error && <FieldError messages={[error]} />}
      </div>
    </ResponsiveDialog>
  );
}

export function RolesTab({
  bookId,
  roles,
  members,
  invitations,
  canManage,
}: {
  bookId: string;
  roles: Role[];
  members: Member[];
  invitations: Invitation[];
  canManage: boolean;
}) {
  const change = useTeamChange(bookId);
  const confirm = useConfirm();
  const [editing, setEditing] = useState<Editing | null>(null);
  const using = (role: string) => members.filter((m) => m.status === "active" && m.role === role).length;
  const inviting = (role: string) => invitations.filter((i) => i.status === "pending" && i.role === role).length;

  const remove = async (role: Role) => {
    const held = using(role.name);
    const invited = inviting(role.name);
    const blocked = held + invited > 0;
    const sure = await confirm.ask({
      title: `Delete ${role.name}?`,
      description: blocked
        ? `${held === 1 ? "1 person has" : `${held} people have`} this role and ${invited} pending invitation${invited === 1 ? "" : "s"}. Give them another role first.`
        : undefined,
      confirmLabel: "Delete",
      destructive: true,
      confirmDisabled: blocked,
    });
    if (sure) await change(() => cloudApi.deleteRole(bookId, role.name), { success: `${role.name} deleted` });
  };

  return (
    <div className="flex flex-col gap-4">
      {!canManage && <p className="text-sm text-muted-foreground">Read only.</p>}
      <Card>
        <CardHeader className="flex flex-row items-center justify-between">
          <CardTitle>Roles</CardTitle>
          {canManage && <Button onClick={() => setEditing({ name: "", permissions: ["reports.view"], existing: false })}>New role</Button>}
        </CardHeader>
        <CardContent>
          <ul className="divide-y">
            {sortRoles(roles).map((role) => (
              <li key={role.name} className="py-3">
                <Collapsible
                  trigger={
                    <span className="flex flex-1 flex-wrap items-center gap-2">
                      <span>{role.name}</span>
                      <Badge variant="outline">{role.builtin ? "Built-in" : "Custom"}</Badge>
                      {using(role.name) > 0 && <Badge variant="secondary">{people(using(role.name))}</Badge>}
                      <span className="w-full text-xs font-normal text-muted-foreground">{roleSummary(role.permissions)}</span>
                    </span>
                  }
                >
                  <div className="grid gap-2 pt-2 text-sm">
                    <ul className="list-disc pl-5 text-muted-foreground">
                      {role.permissions.map((grant) => (
                        <li key={grant}>{grantLabel(grant)}</li>
                      ))}
                    </ul>
                    {canManage && (
                      <div className="flex gap-2">
                        <Button
                          size="sm"
                          variant="outline"
                          onClick={() => setEditing({ name: copyName(role.name, roles), permissions: role.permissions, existing: false })}
                        >
                          Copy
                        </Button>
                        {!role.builtin && (
                          <>
                            <Button size="sm" variant="outline" onClick={() => setEditing({ ...role, existing: true })}>
                              Edit
                            </Button>
                            <Button size="sm" variant="ghost" onClick={() => void remove(role)}>
                              Delete
                            </Button>
                          </>
                        )}
                      </div>
                    )}
                  </div>
                </Collapsible>
              </li>
            ))}
          </ul>
        </CardContent>
      </Card>
      {editing && <RoleEditor bookId={bookId} editing={editing} roles={roles} onClose={() => setEditing(null)} />}
      {confirm.element}
    </div>
  );
}
