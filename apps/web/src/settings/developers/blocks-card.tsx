// "Installed blocks": the extension packages in these books, by name, release and
// record types, with a package file added through the extensions' own add sheet.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { extListQuery } from "@/ext-common/reads";
import { EXT_TEXTS } from "@/ext-common/words";
import {
  Badge,
  Card,
  CardAction,
  CardContent,
  CardHeader,
  CardTitle,
  EmptyState,
  Item,
  ItemActions,
  ItemContent,
  ItemDescription,
  ItemGroup,
  ItemTitle,
  RetryAlert,
  Skeleton,
} from "@/kit";
import { useFrame } from "@/page/frame-context";
import { AddFromFile } from "../extensions/add-from-file";
import { AddSheet } from "../extensions/add-sheet";
import { blockRow } from "./block-rows";

export function BlocksCard({ manage }: { manage: boolean }) {
  const frame = useFrame();
  const list = useQuery({ ...extListQuery, enabled: frame.offers("extList") });
  const [adding, setAdding] = useState<string | null>(null);
  let body;
  if (list.isPending) body = <Skeleton className="h-12" />;
  else if (list.isError) body = <RetryAlert title={EXT_TEXTS.loadError} onRetry={() => void list.refetch()} error={list.error} />;
  else if (list.data.length === 0) body = <EmptyState bordered size="sm" title="No blocks installed" />;
  else
    body = (
      <ItemGroup>
        {list.data.map(blockRow).map((row) => (
          <Item key={row.id} variant="outline" size="sm" className="mb-2" data-block={row.id}>
            <ItemContent>
              <ItemTitle>{row.name}</ItemTitle>
              <ItemDescription className="flex flex-wrap gap-x-3">
                <code className="font-mono text-xs">{row.release}</code>
                {row.types && <span className="font-mono text-xs">{row.types}</span>}
              </ItemDescription>
            </ItemContent>
            <ItemActions>
              <Badge variant={row.badge.variant}>{row.badge.text}</Badge>
            </ItemActions>
          </Item>
        ))}
      </ItemGroup>
    );
  return (
    <Card data-card="installed-blocks">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          Installed blocks <code className="rounded bg-muted px-1.5 py-0.5 font-mono text-xs font-normal">x.*</code>
        </CardTitle>
        {manage && frame.offers("extInspect") && (
          <CardAction>
            <AddFromFile onPackage={setAdding} />
          </CardAction>
        )}
      </CardHeader>
      <CardContent>{body}</CardContent>
      {adding !== null && <AddSheet packageText={adding} onClose={() => setAdding(null)} />}
    </Card>
  );
}
