// eTIMS invoices: for now the items sold and their KRA categories; the fiscal device's
// own cards join this page above them.
import { Navigate } from "@tanstack/react-router";
import { ItemMappingCard } from "@/etims/item-mapping-card";
import { useFrame } from "@/frame/frame-context";
import { Skeleton } from "@/kit";
import { settingsArea } from "../areas";
import { SettingsFrame } from "../frame/settings-frame";
import { useEtimsVisible } from "./etims-visible";

export function EtimsPage() {
  const area = settingsArea("etims");
  const frame = useFrame();
  const asked = useEtimsVisible(frame.packId);
  const visible = frame.status === undefined ? undefined : asked;
  if (visible === false) return <Navigate to="/settings" replace />;
  return (
    <SettingsFrame title={area.title} description={area.description}>
      {visible === undefined ? <Skeleton className="h-32 w-full" /> : <ItemMappingCard />}
    </SettingsFrame>
  );
}
