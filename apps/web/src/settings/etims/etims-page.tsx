// eTIMS invoices: for now the items sold and their KRA categories; the fiscal device's
// own cards join this page above them.
import { ItemMappingCard } from "./item-mapping-card";
import { useFrame } from "@/page/frame-context";
import { EmptyState, Skeleton } from "@/kit";
import { settingsArea } from "../areas";
import { SettingsFrame } from "../frame/settings-frame";
import { useEtimsVisible } from "@/etims/etims-visible";

export const ETIMS_NOT_KENYAN = "eTIMS is KRA's: it is for businesses in Kenya.";
export const ETIMS_NOT_SET_UP = "eTIMS isn't set up on this computer yet.";

// A page eTIMS does not serve says why where it stands, rather than sending the
// person back to the list they came from.
export function EtimsPage() {
  const area = settingsArea("etims");
  const frame = useFrame();
  const asked = useEtimsVisible(frame.packId);
  const visible = frame.status === undefined ? undefined : asked;
  return (
    <SettingsFrame title={area.title} description={area.description}>
      {visible === undefined ? (
        <Skeleton className="h-32 w-full" />
      ) : visible ? (
        <ItemMappingCard />
      ) : (
        <EmptyState bordered title={frame.packId === "ke" ? ETIMS_NOT_SET_UP : ETIMS_NOT_KENYAN} />
      )}
    </SettingsFrame>
  );
}
