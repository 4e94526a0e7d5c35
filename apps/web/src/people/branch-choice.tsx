// The branch a day sheet or a rota week is for: every branch the member may see, or one.
// Nothing shows while the business keeps no branches.
import { Select, useDimensions } from "@/kit";

/** A branch id, or null for every branch. */
export type BranchChoice = string | null;
const EVERY_BRANCH = "";

export function BranchChoiceSelect({ value, onChange, words }: { value: BranchChoice; onChange: (value: BranchChoice) => void; words: { branch: string; everyBranch: string } }) {
  const dimensions = useDimensions();
  const branches = dimensions.active.branch;
  if (!dimensions.on || branches.length === 0) return null;
  const items = [
    { value: EVERY_BRANCH, label: words.everyBranch },
    ...branches.map((branch) => ({ value: branch.id, label: branch.name })),
  ];
  return <Select aria-label={words.branch} className="w-full sm:w-56" items={items} value={value ?? EVERY_BRANCH} onValueChange={(next) => onChange(next || null)} />;
}
