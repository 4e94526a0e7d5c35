// The one handler that words failures of the developer calls: the service's
// codes that have words of our own, else what the service or server said.
import { useState } from "react";
import { DbError } from "@/base/db-error";
import { CloudApiError } from "@/online/errors";
import { isStepUpCancelled } from "@/signin/step-up";
import { REQUEST_FAILED } from "@/developers/developer-api";

export const CHALLENGE_UNANSWERED = "The endpoint didn't answer the challenge";
export const PRACTICE_FULL = "An organisation holds up to 2.";

const BY_CODE: Record<string, string> = {
  UNAUTHORIZED: "Sign in again to keep working on these books.",
  PRACTICE_LIMIT: PRACTICE_FULL,
  CHALLENGE_FAILED: CHALLENGE_UNANSWERED,
};

/** The words to show, or null when the user closed the step-up and wants quiet. */
export function developerError(error: unknown): string | null {
  if (isStepUpCancelled(error)) return null;
  if (error instanceof CloudApiError || error instanceof DbError) {
    const code = (error as { code?: string }).code ?? "";
    return BY_CODE[code] ?? (error.message || REQUEST_FAILED);
  }
  return REQUEST_FAILED;
}

/**
 * A dialog's request: busy while it runs, and its failure kept as the dialog's
 * message (cleared when it runs again, none when the user closed the step-up).
 */
export function useDeveloperRequest() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (request: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await request();
    } catch (failure) {
      setError(developerError(failure));
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, run };
}
