// The "Actions for <name>" menu at the end of a branch, department, project or
// location row: the same trigger and items on both pages.
import { Button, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/kit";

export interface RowAction {
  label: string;
  onSelect: () => void;
}

function DotsIcon() {
  return (
    <svg viewBox="0 0 24 24" fill="currentColor" aria-hidden="true" focusable="false" className="size-4">
      <circle cx="5" cy="12" r="1.8" />
      <circle cx="12" cy="12" r="1.8" />
      <circle cx="19" cy="12" r="1.8" />
    </svg>
  );
}

export function RowMenu({ name, actions, disabled }: { name: string; actions: readonly RowAction[]; disabled?: boolean }) {
  const label = `Actions for ${name}`;
  if (disabled) {
    return (
      <Button variant="ghost" size="icon-sm" aria-label={label} disabled>
        <DotsIcon />
      </Button>
    );
  }
  return (
    <DropdownMenu>
      <DropdownMenuTrigger>
        <Button variant="ghost" size="icon-sm" aria-label={label}>
          <DotsIcon />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent aria-label={label}>
        {actions.map((action) => (
          <DropdownMenuItem key={action.label} onSelect={action.onSelect}>
            {action.label}
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
