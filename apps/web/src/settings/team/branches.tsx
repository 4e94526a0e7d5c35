// The book's branches as the team page offers them, a set of branch boxes, and
// the dialog that limits a member to some of them.
import { useState } from "react";
import { useDimensions } from "@/kit/pickers/dimension-picker";
import { ResponsiveDialog } from "@/kit/overlays/dialog";
import { Button } from "@/kit/ui/button";
import { Checkbox } from "@/kit/ui/controls";
import { cloudApi } from "@/online/cloud-api";
import { useTeamChange } from "./team-data";
import { branchChoice, type Branch } from "./team-rules";

/** The active branches of the open book; none while branches are off. */
export function useBranches(): Branch[] {
  const dimensions = useDimensions();
  return dimensions.on ? dimensions.active.branch.map((branch) => ({ id: branch.id, name: branch.name })) : [];
}

export function BranchBoxes({ branches, ticked, onChange }: { branches: Branch[]; ticked: string[]; onChange: (ticked: string[]) => void }) {
  return (
    <div className="grid gap-2">
      {branches.map((branch) => (
        <label key={branch.id} className="flex items-center gap-2 text-sm">
          <Checkbox
            checked={ticked.includes(branch.id)}
            onCheckedChange={(on) => onChange(on ? [...ticked, branch.id] : ticked.filter((id) => id !== branch.id))}
          />
          {branch.name}
        </label>
      ))}
    </div>
  );
}

export function BranchesDialog({
  bookId,
  userId,
  name,
  current,
  branches,
  onClose,
}: {
  bookId: string;
  userId: string;
  name: string;
  current: string[] | null;
  branches: Branch[];
  onClose: () => void;
}) {
  const change = useTeamChange(bookId);
  const [ticked, setTicked] = useState<string[]>(current?.length ? current : branches.map((branch) => branch.id));
  const save = async () => {
    const done = await change(() => cloudApi.setBranches(bookId, userId, branchChoice(ticked, branches)), {
      success: `Branches saved for ${name}`,
    });
    if (done !== undefined) onClose();
  };
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={`Branches for ${name}`}
      description="They see and record work only for these branches."
      footer={
        <Button disabled={ticked.length === 0} onClick={() => void save()}>
          Save
        </Button>
      }
    >
      <BranchBoxes branches={branches} ticked={ticked} onChange={setTicked} />
    </ResponsiveDialog>
  );
}
