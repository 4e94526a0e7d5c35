// Settings → Branches and projects: the book's branches, departments and projects, one
// card per kind, with the spreadsheet import in the header.
import { Link } from "@tanstack/react-router";
import {
  buttonClass,
  DIMENSION_KINDS,
  EmptyState,
  RetryAlert,
  Skeleton,
  useDimensions,
  useMethodsAllowed,
} from "@/kit";
import { SettingsFrame } from "../frame/settings-frame";
import { DimensionCard } from "./dimension-card";
import { DimensionImportMenu } from "./dimension-import";

const TITLE = "Branches and projects";

export function DimensionsPage() {
  const data = useDimensions();
  const canSave = useMethodsAllowed("saveDimension");
  const canImport = useMethodsAllowed("importDimensionsCsv");

  if (!data.ready) {
    return (
      <SettingsFrame title={TITLE}>
        <Skeleton className="h-64 w-full" />
      </SettingsFrame>
    );
  }
  if (!data.on) {
    return (
      <SettingsFrame title={TITLE}>
        <EmptyState
          bordered
          title={TITLE}
          description="Track money by branch, department or project. Switch it on in Features."
          action={
            <Link to="/settings" className={buttonClass("outline")}>
              Settings
            </Link>
          }
        />
      </SettingsFrame>
    );
  }
  if (data.error) {
    // Cards over an unread list would offer codes that are already taken; the reason is in the error toast.
    return (
      <SettingsFrame title={TITLE}>
        <RetryAlert title="Your branches and projects could not be read." onRetry={data.retry} error={data.error} />
      </SettingsFrame>
    );
  }
  return (
    <SettingsFrame title={TITLE} actions={canImport && <DimensionImportMenu all={data.all} />}>
        {DIMENSION_KINDS.map((kind) => (
          <DimensionCard key={kind} kind={kind} all={data.all} locations={data.locations} canSave={canSave} />
        ))}
    </SettingsFrame>
  );
}
