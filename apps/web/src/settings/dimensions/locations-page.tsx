// Settings → Locations: the branches as the places stock is kept, with what each holds
// when the stock report by location is served.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { db } from "@/engine/client";
import { useFrame } from "@/page/frame-context";
import {
  Badge,
  Button,
  compareDimensions,
  ConfirmDialog,
  EmptyState,
  Item,
  ItemActions,
  ItemContent,
  ItemGroup,
  ItemMedia,
  ItemTitle,
  ItemDescription,
  makeMoney,
  Skeleton,
  useDimensions,
  useMethodsAllowed,
  useMethodsGranted,
  type Dimension,
  type MoneyFormatter,
} from "@/kit";
import { activeLocations, allLocations } from "@/stock-common/locations";
import { SettingsFrame } from "../frame/settings-frame";
import { itemCount, locationHoldings, lowText, type LocationHolding, type LocationStockRow } from "./dimension-rules";
import { identity, switchOnLocations, trySave } from "./dimension-writes";
import { LocationDialog } from "./location-dialog";
import { RowMenu } from "./row-menu";

const TITLE = "Locations";

function PlaceIcon() {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false" className="size-4">
      <path d="M3 21h18M5 21V9l7-5 7 5v12M9 21v-6h6v6" />
    </svg>
  );
}

function useBranches() {
  return useQuery({
    queryKey: ["db", "dimensions", "branches"],
    queryFn: async () => ((await db.listDimensions({ kind: "branch" })) as Dimension[]).sort(compareDimensions),
  });
}

/** Per location what it holds; nothing at all while the engine does not serve the report. */
function useHoldings(on: boolean): Map<string, LocationHolding> | null {
  const served = useMethodsGranted("stockByLocation");
  const report = useQuery({
    queryKey: ["db", "stockByLocation"],
    // The cache keeps the report's rows as the engine answers them: the stock screens read the same key.
    queryFn: async () => ((await db.stockByLocation(null)) ?? []) as LocationStockRow[],
    select: locationHoldings,
    enabled: on && served,
  });
  return on && served ? (report.data ?? null) : null;
}

function holdingText(holding: LocationHolding | undefined, money: MoneyFormatter): string {
  if (!holding || holding.items === 0) return "Nothing held";
  return `${money(holding.value)} · ${itemCount(holding.items)}`;
}

type Editing = { location?: Dimension } | null;

export function LocationsPage() {
  const dimensions = useDimensions();
  const frame = useFrame();
  const canSave = useMethodsAllowed("saveDimension");
  const canSwitch = useMethodsAllowed("setModuleEnabled");
  const branches = useBranches();
  const holdings = useHoldings(dimensions.locations);
  const money = useMemo(() => makeMoney(frame.status?.company?.currency ?? null), [frame.status?.company?.currency]);
  const [showArchived, setShowArchived] = useState(false);
  const [editing, setEditing] = useState<Editing>(null);
  const [archiving, setArchiving] = useState<Dimension | null>(null);
  const [switching, setSwitching] = useState(false);

  if (!dimensions.ready || branches.isPending) {
    return (
      <SettingsFrame title={TITLE}>
        <Skeleton className="h-48 w-full" />
      </SettingsFrame>
    );
  }

  if (!dimensions.locations) {
    const switchOn = async () => {
      setSwitching(true);
      try {
        await switchOnLocations();
      } finally {
        setSwitching(false);
      }
    };
    return (
      <SettingsFrame title={TITLE}>
        <EmptyState
          bordered
          icon={<PlaceIcon />}
          title="Stock locations are off"
          action={
            canSwitch && (
              <Button disabled={switching} aria-busy={switching || undefined} onClick={() => void switchOn()}>
                Switch on locations
              </Button>
            )
          }
        />
      </SettingsFrame>
    );
  }

  // Every branch holds its code, the in-transit place's too; the list shows only the
  // places goods are kept, the default first.
  const codes = branches.data ?? [];
  const all = allLocations(codes);
  const active = activeLocations(codes);
  const archived = all.filter((branch) => branch.archived);
  const shown = showArchived ? [...active, ...archived] : active;
  const add = canSave && (
    <Button size="sm" onClick={() => setEditing({})}>
      Add location
    </Button>
  );

  const actionsFor = (location: Dimension) => {
    const actions = [{ label: "Edit", onSelect: () => setEditing({ location }) }];
    if (!location.archived && !location.isDefault) {
      actions.push({
        label: "Make default",
        onSelect: () => void trySave({ ...identity(location), isDefault: true }, `${location.name} is now the default`),
      });
    }
    actions.push(
      location.archived
        ? { label: "Restore", onSelect: () => void trySave({ ...identity(location), archived: false }, "Location restored") }
        : { label: "Archive", onSelect: () => setArchiving(location) },
    );
    return actions;
  };

  const archivingHolding = archiving ? holdings?.get(archiving.id) : undefined;
  return (
    <SettingsFrame title={TITLE} actions={all.length > 0 && add}>
      {all.length === 0 ? (
        <EmptyState bordered icon={<PlaceIcon />} title="No locations yet" action={add} />
      ) : (
        <div className="flex flex-col gap-3">
          <ItemGroup className="gap-2">
            {shown.map((location) => {
              const holding = holdings?.get(location.id);
              return (
                <Item key={location.id} variant="outline" role="listitem" aria-label={location.name}>
                  <ItemMedia variant="icon">
                    <PlaceIcon />
                  </ItemMedia>
                  <ItemContent>
                    <ItemTitle>
                      {location.name}
                      <span className="font-mono text-xs text-muted-foreground">{location.code}</span>
                      {location.isDefault && !location.archived && (
                        <Badge variant="secondary" help="Documents without a location use this one.">
                          Default
                        </Badge>
                      )}
                      {location.archived && <Badge variant="outline">Archived</Badge>}
                      {holding && holding.low > 0 && <Badge variant="warning">{lowText(holding.low)}</Badge>}
                    </ItemTitle>
                    {holdings && <ItemDescription>{holdingText(holding, money)}</ItemDescription>}
                  </ItemContent>
                  <ItemActions>
                    <RowMenu name={location.name} disabled={!canSave} actions={actionsFor(location)} />
                  </ItemActions>
                </Item>
              );
            })}
          </ItemGroup>
          {archived.length > 0 && (
            <Button variant="ghost" size="sm" className="self-start" onClick={() => setShowArchived(!showArchived)}>
              {showArchived ? "Hide archived" : `Archived (${archived.length})`}
            </Button>
          )}
        </div>
      )}
      {editing && <LocationDialog location={editing.location} branches={codes} onClose={() => setEditing(null)} />}
      {archiving && (
        <ConfirmDialog
          open
          onOpenChange={(open) => !open && setArchiving(null)}
          title={`Archive ${archiving.name}?`}
          description={
            archivingHolding && archivingHolding.items > 0
              ? `Still holding ${itemCount(archivingHolding.items)} (${money(archivingHolding.value)}). Transfer it out first, or archive anyway.`
              : "It leaves the pickers. History stays."
          }
          confirmLabel="Archive"
          destructive
          onConfirm={async () => {
            const saved = await trySave({ ...identity(archiving), archived: true }, "Location archived");
            if (!saved) throw new Error("not archived");
          }}
        />
      )}
    </SettingsFrame>
  );
}
