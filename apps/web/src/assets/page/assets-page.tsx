// The fixed-asset page: the register, monthly depreciation, the three reports and the
// classes, with the dialogs that add, import, sell, write off and move assets.
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useCallback, useState } from "react";
import { Button, EmptyState, OfflineReason, Tabs, useWriteGate } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import type { AssetRow } from "../asset-types";
import { WORDS } from "../asset-words";
import { classesQuery } from "../asset-reads";
import { ClassesTab } from "../classes/classes-tab";
import { DepreciationTab } from "../depreciation/depreciation-tab";
import { ImportDialog } from "../import/import-dialog";
import { AddAssetDialog } from "../register/add-asset-dialog";
import { DetailsSheet } from "../register/details-sheet";
import { DisposeDialog } from "../register/dispose-dialog";
import { HandoverDialog } from "../register/handover-dialog";
import { MoveDialog } from "../register/move-dialog";
import { RegisterTab } from "../register/register-tab";
import { ReportsTab } from "../reports/reports-tab";
import { AssetPageProvider, type AssetView } from "./asset-page-context";

export type Open = { kind: "add" } | { kind: "import" } | { kind: "details"; row: AssetRow } | { kind: "dispose"; row: AssetRow } | { kind: "move"; row: AssetRow } | { kind: "handover"; row: AssetRow } | null;

const VIEWS: readonly AssetView[] = ["register", "depreciation", "reports", "classes"];

export function AssetsPage() {
  const frame = useFrame();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { view?: AssetView };
  const view: AssetView = search.view && VIEWS.includes(search.view) ? search.view : "register";
  const off = frame.modulesReady && !moduleOn(frame.gate, "assets");
  const go = useCallback(
    (next: AssetView) => void navigate({ to: "/assets", search: (next === "register" ? {} : { view: next }) as never, replace: true }),
    [navigate],
  );

  if (off) {
    return (
      <section className="mx-auto flex max-w-6xl flex-col gap-4">
        <PageHeader title={WORDS.title} />
        <EmptyState bordered title={WORDS.moduleOff} description={WORDS.moduleOffHint} />
      </section>
    );
  }
  return (
    <AssetPageProvider go={go}>
      <AssetsBody view={view} go={go} />
    </AssetPageProvider>
  );
}

function AssetsBody({ view, go }: { view: AssetView; go: (view: AssetView) => void }) {
  const classes = useQuery(classesQuery);
  const [open, setOpen] = useState<Open>(null);
  const addGate = useWriteGate(["createAsset"]);
  const importGate = useWriteGate(["assetImportCsv"]);
  const noClasses = classes.isSuccess && classes.data.length === 0;

  // With no class yet, adding an asset starts with the classes.
  const add = useCallback(() => (noClasses ? go("classes") : setOpen({ kind: "add" })), [noClasses, go]);

  const actions = (
    <>
      {addGate !== "hidden" && (
        <OfflineReason gate={addGate}>
          <Button size="sm" disabled={addGate !== "ready" || !classes.isSuccess} onClick={add}>
            {WORDS.addAsset}
          </Button>
        </OfflineReason>
      )}
      {importGate !== "hidden" && (
        <OfflineReason gate={importGate}>
          <Button size="sm" variant="outline" disabled={importGate !== "ready" || !classes.isSuccess || noClasses} onClick={() => setOpen({ kind: "import" })}>
            {WORDS.importRegister}
          </Button>
        </OfflineReason>
      )}
    </>
  );

  const tabBody = {
    register: <RegisterTab onOpen={setOpen} onAdd={add} noClasses={noClasses} />,
    depreciation: <DepreciationTab onAdd={add} noClasses={noClasses} />,
    reports: <ReportsTab />,
    classes: <ClassesTab />,
  }[view];

  return (
    <section className="mx-auto flex w-full max-w-6xl flex-col gap-4">
      <PageHeader title={WORDS.title} actions={actions} />
      <Tabs
        listLabel={WORDS.title}
        selectedId={`assets-${view}`}
        onSelect={(id) => go(id.replace("assets-", "") as AssetView)}
        items={VIEWS.map((id) => ({ id: `assets-${id}`, label: WORDS.tabs[id] }))}
      />
      <div role="tabpanel" aria-label={WORDS.tabs[view]}>
        {tabBody}
      </div>
      {open?.kind === "add" && <AddAssetDialog onClose={() => setOpen(null)} />}
      {open?.kind === "import" && <ImportDialog onClose={() => setOpen(null)} />}
      {open?.kind === "details" && <DetailsSheet row={open.row} onOpen={setOpen} onClose={() => setOpen(null)} />}
      {open?.kind === "dispose" && <DisposeDialog row={open.row} onClose={() => setOpen(null)} />}
      {open?.kind === "move" && <MoveDialog row={open.row} onClose={() => setOpen(null)} />}
      {open?.kind === "handover" && <HandoverDialog row={open.row} onClose={() => setOpen(null)} />}
    </section>
  );
}
