// eTIMS invoices: in the desktop, this computer as the business's fiscal device
// (set-up, its standing, tills, the daily close and reports), then the items sold
// with their KRA categories. A page eTIMS does not serve says why where it stands,
// rather than sending the person back to the list they came from.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { deviceStatusQuery, isVisible, useBookEtimsStatus } from "@/etims/etims-services";
import { useEtimsVisible } from "@/etims/etims-visible";
import { isCloudBook } from "@/device/businesses";
import { isDesktopHost } from "@/host/desktop";
import { EmptyState, RetryAlert, Skeleton } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { settingsArea } from "../areas";
import { SettingsFrame } from "../frame/settings-frame";
import { DailyCloseCard, NoticesCard, TillReportsCard } from "./close-cards";
import { DeviceCard, KeysCard } from "./device-card";
import { failureText } from "./device-parts";
import { ItemMappingCard } from "./item-mapping-card";
import { SetupCard, type SetupProgress } from "./setup-card";
import { SigningComputerCard } from "./signing-card";
import { TillsCard } from "./tills-card";

export const ETIMS_NOT_KENYAN = "eTIMS is KRA's: it is for businesses in Kenya.";
export const ETIMS_NOT_SET_UP = "eTIMS isn't set up on this computer yet.";

function useMinuteClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 30_000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

export function FiscalDevice() {
  const book = useBookEtimsStatus();
  const device = useQuery(deviceStatusQuery);
  const now = useMinuteClock();
  const [setup, setSetup] = useState<SetupProgress>(null);
  if (device.isPending || book.isPending) return <Skeleton className="h-40 w-full" />;
  const status = device.data;
  // A set-up sent stays on its card until the person has checked KRA's answer, whatever the reads say meanwhile.
  if (setup !== null) return <SetupCard device={status} progress={setup} onProgress={setSetup} />;
  if (device.error && !status) return <RetryAlert title={failureText(device.error)} onRetry={() => void device.refetch()} error={device.error} />;
  if ((book.data?.state === "off" && !status?.configured) || !status) return <SetupCard device={status} progress={null} onProgress={setSetup} />;
  if (status.keysMissing) return <KeysCard device={status} />;
  return (
    <>
      <DeviceCard device={status} now={now} />
      {status.role === "master" && <TillsCard />}
      <DailyCloseCard online={status.online} />
      <TillReportsCard />
      <NoticesCard />
      <ItemMappingCard />
    </>
  );
}

function DesktopPage({ packId }: { packId: string | null }) {
  const book = useBookEtimsStatus(packId === "ke");
  if (packId !== "ke") return <EmptyState bordered title={ETIMS_NOT_KENYAN} />;
  if (book.isPending) return <Skeleton className="h-32 w-full" />;
  if (!isVisible(book.data)) return <EmptyState bordered title={ETIMS_NOT_SET_UP} />;
  return <FiscalDevice />;
}

function BrowserPage({ packId }: { packId: string | null }) {
  const visible = useEtimsVisible(packId);
  if (visible === undefined) return <Skeleton className="h-32 w-full" />;
  return visible ? <ItemMappingCard /> : <EmptyState bordered title={packId === "ke" ? ETIMS_NOT_SET_UP : ETIMS_NOT_KENYAN} />;
}

export function EtimsPage() {
  const area = settingsArea("etims");
  const frame = useFrame();
  return (
    <SettingsFrame title={area.title} description={area.description}>
      <div className="flex flex-col gap-4">
        {isCloudBook() && frame.packId === "ke" && <SigningComputerCard />}
        {frame.status === undefined ? <Skeleton className="h-32 w-full" /> : isDesktopHost() ? <DesktopPage packId={frame.packId} /> : <BrowserPage packId={frame.packId} />}
      </div>
    </SettingsFrame>
  );
}
