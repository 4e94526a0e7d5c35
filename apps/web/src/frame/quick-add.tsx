// The quick-add sheet, "What do you want to record?": each choice only where its
// method is offered and, for the record-money sheet, once that sheet is plugged in.
import { useNavigate } from "@tanstack/react-router";
import { ResponsiveDialog } from "@/kit";
import type { MoneyDirection } from "@/page/entry-points";

export interface QuickAddChoice {
  id: string;
  label: string;
  run: () => void;
}

export interface QuickAddAllowed {
  record: boolean;
  invoice: boolean;
  import: boolean;
  stock: boolean;
}

export function quickAddChoices(
  allowed: QuickAddAllowed,
  openRecord: ((direction: MoneyDirection) => void) | undefined,
  go: (to: string, search?: Record<string, string>) => void,
): QuickAddChoice[] {
  const choices: QuickAddChoice[] = [];
  if (allowed.record && openRecord) {
    choices.push({ id: "sale", label: "Record a sale", run: () => openRecord("in") });
    choices.push({ id: "expense", label: "Record an expense", run: () => openRecord("out") });
  }
  if (allowed.invoice) choices.push({ id: "invoice", label: "New invoice", run: () => go("/invoices/new") });
  if (allowed.import) choices.push({ id: "import", label: "Import M-PESA statement", run: () => go("/money/import") });
  if (allowed.stock) {
    choices.push({ id: "stockIn", label: "Stock in", run: () => go("/stock", { move: "in" }) });
    choices.push({ id: "count", label: "Count stock", run: () => go("/stock", { move: "count" }) });
  }
  return choices;
}

export function QuickAddSheet({
  open,
  onOpenChange,
  allowed,
  openRecord,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  allowed: QuickAddAllowed;
  openRecord?: (direction: MoneyDirection) => void;
}) {
  const navigate = useNavigate();
  const go = (to: string, search?: Record<string, string>) => {
    onOpenChange(false);
    void navigate({ to, search: search as never });
  };
  const choices = quickAddChoices(allowed, openRecord, go);
  return (
    <ResponsiveDialog open={open} onOpenChange={onOpenChange} title="What do you want to record?">
      <ul className="grid gap-2 sm:grid-cols-2">
        {choices.map((choice) => (
          <li key={choice.id}>
            <button
              type="button"
              onClick={choice.run}
              className="w-full rounded-lg border border-stone-200 px-4 py-3 text-left text-sm font-medium hover:bg-stone-100 dark:border-stone-700 dark:hover:bg-stone-800"
            >
              {choice.label}
            </button>
          </li>
        ))}
      </ul>
    </ResponsiveDialog>
  );
}

export default QuickAddSheet;
