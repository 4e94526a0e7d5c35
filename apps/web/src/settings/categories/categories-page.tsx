// Settings → Categories: the chart's day-to-day accounts in three plain groups, without
// codes, each with its own way to add one.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { accountsQuery } from "@/books/book-reads";
import type { Account } from "@/books/record/categories";
import {
  Button,
  Card,
  CardAction,
  CardContent,
  CardDescription,
  CardHeader,
  CardTitle,
  Item,
  ItemContent,
  ItemGroup,
  ItemTitle,
  RetryAlert,
  Skeleton,
  useMethodsAllowed,
} from "@/kit";
import { SettingsFrame } from "../frame/settings-frame";
import { CategoryDialog } from "./category-dialog";
import { CATEGORY_GROUPS, groupAccounts, type CategoryGroup } from "@/books/record/category-rules";

const TITLE = "Categories";
const DESCRIPTION = "Money in, money out, where money lives";

function GroupCard({ group, accounts, canAdd, onAdd }: { group: CategoryGroup; accounts: readonly Account[]; canAdd: boolean; onAdd: () => void }) {
  const listed = groupAccounts(group, accounts);
  return (
    <Card role="region" aria-label={group.label}>
      <CardHeader>
        <CardTitle>{group.label}</CardTitle>
        <CardDescription>{group.description}</CardDescription>
        {canAdd && (
          <CardAction>
            <Button size="sm" variant="outline" aria-label={`Add to ${group.label}`} onClick={onAdd}>
              Add
            </Button>
          </CardAction>
        )}
      </CardHeader>
      <CardContent>
        {listed.length === 0 ? (
          <p className="text-sm text-muted-foreground">Nothing here yet.</p>
        ) : (
          <ItemGroup className="grid gap-1.5 sm:grid-cols-2">
            {listed.map((account) => (
              <Item key={account.id} size="xs" variant="outline" role="listitem">
                <ItemContent>
                  <ItemTitle>{account.name}</ItemTitle>
                </ItemContent>
              </Item>
            ))}
          </ItemGroup>
        )}
      </CardContent>
    </Card>
  );
}

export function CategoriesPage() {
  const accounts = useQuery(accountsQuery);
  const canAdd = useMethodsAllowed("createAccount");
  const [adding, setAdding] = useState<CategoryGroup | null>(null);

  if (accounts.isPending) {
    return (
      <SettingsFrame title={TITLE} description={DESCRIPTION}>
        <Skeleton className="h-64 w-full" />
      </SettingsFrame>
    );
  }
  if (accounts.isError) {
    // Adding over an unread chart would offer codes and names that are already taken.
    return (
      <SettingsFrame title={TITLE} description={DESCRIPTION}>
        <RetryAlert title="Your categories could not be read." onRetry={() => void accounts.refetch()} error={accounts.error} />
      </SettingsFrame>
    );
  }
  const all = accounts.data;
  return (
    <SettingsFrame title={TITLE} description={DESCRIPTION}>
      {CATEGORY_GROUPS.map((group) => (
        <GroupCard key={group.id} group={group} accounts={all} canAdd={canAdd} onAdd={() => setAdding(group)} />
      ))}
      {adding && <CategoryDialog group={adding} accounts={all} onClose={() => setAdding(null)} />}
    </SettingsFrame>
  );
}
