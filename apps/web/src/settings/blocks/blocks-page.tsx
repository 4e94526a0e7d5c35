// Settings → Features: every module of the book under its place, with its own
// switch. A switch that turns on what the module needs asks first; a refusal (a
// module that still needs this one) is told in the engine's own words.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { formMessage, originalCode } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { modulesQuery } from "@/page/frame-context";
import {
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  ConfirmDialog,
  Item,
  ItemActions,
  ItemContent,
  ItemDescription,
  ItemGroup,
  ItemTitle,
  Skeleton,
  Switch,
  useMethodsAllowed,
} from "@/kit";
import { settingsArea } from "../areas";
import { SettingsFrame } from "../frame/settings-frame";
import { changeQuestion, groupByPlace, needsLine, waitingLine, type ModuleChange, type ModuleState } from "./module-rules";

interface Asking {
  module: ModuleState;
  question: string;
}

// The engine's refusal of a switch names the module still needing this one: shown as it comes.
function switchRefusal(error: unknown): string {
  const own = (error as { message?: unknown } | null)?.message;
  return originalCode(error) === "MODULE_DEPENDENCY" && typeof own === "string" ? own : formMessage(error);
}

async function applySwitch(module: ModuleState, wanted: boolean): Promise<boolean> {
  try {
    await db.setModuleEnabled(module.id, wanted);
  } catch (error) {
    toast.error(switchRefusal(error));
    return false;
  }
  await invalidateBooks();
  toast.success(wanted ? `${module.name} is on` : `${module.name} is off`);
  return true;
}

export function BlocksPage() {
  const area = settingsArea("blocks");
  const modules = useQuery(modulesQuery);
  const canChange = useMethodsAllowed("setModuleEnabled");
  const [busy, setBusy] = useState<string | null>(null);
  const [asking, setAsking] = useState<Asking | null>(null);
  const list = (modules.data ?? []) as ModuleState[];

  const toggle = async (module: ModuleState, wanted: boolean) => {
    setBusy(module.id);
    try {
      if (wanted) {
        const change = (await db.previewModuleChange(module.id, true)) as ModuleChange;
        const question = changeQuestion(change, module.id, list);
        if (question) {
          setAsking({ module, question });
          return;
        }
      }
      await applySwitch(module, wanted);
    } catch (error) {
      toast.error(switchRefusal(error));
    } finally {
      setBusy(null);
    }
  };

  return (
    <SettingsFrame title={area.title} description={area.description}>
      {modules.isPending ? (
        <Skeleton className="h-64 w-full" />
      ) : modules.isError ? (
        <div className="flex items-center gap-3 text-sm">
          <span>{formMessage(modules.error)}</span>
          <Button size="sm" variant="outline" onClick={() => void modules.refetch()}>
            Try again
          </Button>
        </div>
      ) : (
        groupByPlace(list).map((group) => (
          <Card key={group.place} data-place={group.place}>
            <CardHeader>
              <CardTitle>{group.place}</CardTitle>
            </CardHeader>
            <CardContent>
              <ItemGroup>
                {group.modules.map((module) => {
                  const needs = needsLine(module, list);
                  const waiting = waitingLine(module, list);
                  return (
                    <Item key={module.id} data-module={module.id}>
                      <ItemContent>
                        <ItemTitle>{module.name}</ItemTitle>
                        {(needs || waiting) && <ItemDescription>{[needs, waiting].filter(Boolean).join(" · ")}</ItemDescription>}
                      </ItemContent>
                      <ItemActions>
                        <Switch
                          checked={module.requestedEnabled}
                          disabled={!canChange || busy !== null}
                          onCheckedChange={(wanted: boolean) => void toggle(module, wanted)}
                          aria-label={module.name}
                        />
                      </ItemActions>
                    </Item>
                  );
                })}
              </ItemGroup>
            </CardContent>
          </Card>
        ))
      )}
      <ConfirmDialog
        open={asking !== null}
        onOpenChange={(open) => {
          if (!open) setAsking(null);
        }}
        title={asking ? `Switch on ${asking.module.name}?` : ""}
        description={asking?.question}
        confirmLabel="Switch on"
        onConfirm={async () => {
          if (asking && !(await applySwitch(asking.module, true))) return false;
        }}
      />
    </SettingsFrame>
  );
}
