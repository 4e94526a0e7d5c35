// "Match your categories": each of the sheet's categories with its rows and total, which
// way its money goes when the category decides, and the category it lands in.
import { categoryOptions, friendlyName, groupedOptions, type Account, type Direction } from "@/books";
import { Card, CardContent, CardHeader, CardTitle, counted, Select, ToggleGroup, type SelectItem } from "@/kit";
import { NEW, NONE, type Plans, type SheetCategoryGroup } from "./category-plan";
import { StepButtons } from "./step-buttons";
import { CATEGORIES_TITLE, categoryFor, IN, NO_CATEGORY, NO_CATEGORY_ROWS, newCategory, OUT, TO_REVIEW } from "./texts";

function pickerItems(group: SheetCategoryGroup, direction: Direction, choice: string, accounts: readonly Account[]): SelectItem[] {
  const items: SelectItem[] = [];
  if (group.key) items.push({ value: NEW, label: newCategory(group.name) });
  items.push({ value: NONE, label: TO_REVIEW });
  for (const picker of groupedOptions(categoryOptions(accounts, direction), direction)) {
    for (const option of picker.options) items.push({ value: option.value, label: option.label, group: picker.label });
  }
  // A remembered account of the other direction still shows as chosen.
  const chosen = accounts.find((account) => account.id === choice);
  if (chosen && !items.some((item) => item.value === choice)) items.push({ value: chosen.id, label: friendlyName(chosen.name) });
  return items;
}

export function CategoriesStep({
  groups,
  plans,
  signFromCategory,
  accounts,
  money,
  onPlans,
  onContinue,
  onBack,
}: {
  groups: readonly SheetCategoryGroup[];
  plans: Plans;
  signFromCategory: boolean;
  accounts: readonly Account[];
  money: (minor: number) => string;
  onPlans: (plans: Plans) => void;
  onContinue: () => void;
  onBack: () => void;
}) {
  const set = (key: string, change: Partial<Plans[string]>) => onPlans({ ...plans, [key]: { ...plans[key]!, ...change } });
  return (
    <Card>
      <CardHeader>
        <CardTitle>{CATEGORIES_TITLE}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <ul className="flex flex-col gap-2">
          {groups.map((group) => {
            const plan = plans[group.key]!;
            return (
              <li key={group.key} className="flex flex-wrap items-center gap-3 rounded-md border p-3" data-slot="sheet-category">
                <div className="min-w-48 flex-1">
                  <div className="font-medium">{group.key ? group.name : NO_CATEGORY}</div>
                  <div className="text-sm text-muted-foreground tabular-nums">{`${counted(group.count, "row", "rows")} · ${money(group.total)}`}</div>
                </div>
                {signFromCategory && (
                  <ToggleGroup
                    size="sm"
                    variant="segmented"
                    aria-label={`Which way for ${group.key ? group.name : NO_CATEGORY_ROWS}`}
                    items={[
                      { value: "in", label: IN },
                      { value: "out", label: OUT },
                    ]}
                    value={[plan.direction]}
                    onValueChange={(value) => {
                      const direction = value[0] === "in" ? "in" : value[0] === "out" ? "out" : plan.direction;
                      set(group.key, { direction });
                    }}
                  />
                )}
                <Select
                  className="w-72"
                  items={pickerItems(group, plan.direction, plan.choice, accounts)}
                  value={plan.choice}
                  onValueChange={(choice) => set(group.key, { choice })}
                  aria-label={categoryFor(group.key ? group.name : NO_CATEGORY_ROWS)}
                />
              </li>
            );
          })}
        </ul>
        <StepButtons onContinue={onContinue} onBack={onBack} />
      </CardContent>
    </Card>
  );
}
