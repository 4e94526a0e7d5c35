// "Scan a barcode" with the device's camera, where the platform has both a barcode
// detector and camera access: the rear camera's live picture, looked at every 200 ms
// until a code shows. Closing stops the looking and every camera track.
import { useEffect, useRef, useState } from "react";
import { Alert, AlertDescription, Button, ResponsiveDialog } from "@/kit";
import { TILL_WORDS as W } from "@/stock-common/stock-words";

export const CAMERA_FORMATS = ["ean_13", "ean_8", "upc_a", "upc_e", "code_128", "code_39", "qr_code"] as const;
export const DETECT_EVERY_MS = 200;

interface DetectedCode {
  rawValue: string;
}

interface Detector {
  detect(source: HTMLVideoElement): Promise<DetectedCode[]>;
}

type DetectorClass = new (options: { formats: readonly string[] }) => Detector;

function detectorClass(): DetectorClass | null {
  const found = (globalThis as { BarcodeDetector?: unknown }).BarcodeDetector;
  return typeof found === "function" ? (found as DetectorClass) : null;
}

/** Whether this platform can scan with the camera: the till shows the camera button only then. */
export function cameraScanAvailable(): boolean {
  return detectorClass() !== null && typeof navigator !== "undefined" && typeof navigator.mediaDevices?.getUserMedia === "function";
}

/** "Scan with the camera", beside the till's search field; nothing where the platform can't scan. */
export function CameraScanButton({ onClick }: { onClick: () => void }) {
  if (!cameraScanAvailable()) return null;
  return (
    <Button type="button" variant="outline" size="icon" aria-label={W.scanWithCamera} title={W.scanWithCamera} onClick={onClick}>
      <svg viewBox="0 0 24 24" className="size-4" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
        <path d="M4 8h3l2-3h6l2 3h3v11H4z" />
        <circle cx="12" cy="13" r="3.5" />
      </svg>
    </Button>
  );
}

export interface CameraScanDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** The code read; the dialog closes itself. */
  onCode(code: string): void;
}

export function CameraScanDialog({ open, onOpenChange, onCode }: CameraScanDialogProps) {
  return (
    <ResponsiveDialog
      open={open}
      onOpenChange={onOpenChange}
      title={W.scanTitle}
      description={W.holdInFrame}
      footer={
        <Button variant="outline" onClick={() => onOpenChange(false)}>
          {W.close}
        </Button>
      }
    >
      {open && (
        <CameraView
          onCode={(code) => {
            onOpenChange(false);
            onCode(code);
          }}
        />
      )}
    </ResponsiveDialog>
  );
}

function CameraView({ onCode }: { onCode: (code: string) => void }) {
  const video = useRef<HTMLVideoElement>(null);
  const [failed, setFailed] = useState(false);
  const deliver = useRef(onCode);
  useEffect(() => {
    deliver.current = onCode;
  }, [onCode]);

  useEffect(() => {
    let stopped = false;
    let stream: MediaStream | null = null;
    let timer: ReturnType<typeof setInterval> | undefined;
    const stop = () => {
      stopped = true;
      if (timer !== undefined) clearInterval(timer);
      for (const track of stream?.getTracks() ?? []) track.stop();
    };
    const start = async () => {
      const Found = detectorClass();
      if (!Found || !navigator.mediaDevices?.getUserMedia) throw new Error("no camera");
      const detector = new Found({ formats: CAMERA_FORMATS });
      const opened = await navigator.mediaDevices.getUserMedia({ video: { facingMode: "environment" }, audio: false });
      stream = opened;
      if (stopped) {
        stop();
        return;
      }
      const element = video.current;
      if (element) {
        element.srcObject = opened;
        void element.play?.()?.catch(() => {});
      }
      let looking = false;
      timer = setInterval(() => {
        const source = video.current;
        if (stopped || looking || !source) return;
        looking = true;
        detector
          .detect(source)
          .then((codes) => {
            const code = codes.find((each) => typeof each.rawValue === "string" && each.rawValue !== "")?.rawValue;
            if (code !== undefined && !stopped) {
              stop();
              deliver.current(code);
            }
          })
          // A picture the detector could not read is simply the next one's turn.
          .catch(() => {})
          .finally(() => {
            looking = false;
          });
      }, DETECT_EVERY_MS);
    };
    start().catch(() => {
      if (!stopped) setFailed(true);
      stop();
    });
    return stop;
  }, []);

  if (failed) {
    return (
      <Alert variant="warning" data-slot="camera-unavailable">
        <AlertDescription>{W.cameraUnavailable}</AlertDescription>
      </Alert>
    );
  }
  return <video ref={video} data-slot="camera-picture" className="aspect-video w-full rounded-md bg-black object-cover" muted playsInline autoPlay />;
}
