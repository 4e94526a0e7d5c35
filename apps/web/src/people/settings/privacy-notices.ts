// The privacy notices the settings may name: issued policies of that kind, beside "the
// latest issued one", which self-service shows when none is named. None while the
// policies cannot be read by this viewer.
import { useQuery } from "@tanstack/react-query";
import { useMethodsAllowed } from "@/kit";
import { policiesQuery } from "../policies/policy-reads";
import { WORDS } from "../people-words";
import { LATEST_NOTICE } from "./settings-rules";

export function usePrivacyNoticeOptions(): { value: string; label: string }[] | null {
  const allowed = useMethodsAllowed("hrPolicies");
  const policies = useQuery({ ...policiesQuery, enabled: allowed });
  if (!allowed || !policies.data) return null;
  const notices = policies.data.filter((policy) => policy.input.kind === "privacy_notice" && policy.issuedOn && !policy.archived);
  return [{ value: LATEST_NOTICE, label: WORDS.latestPrivacyNotice }, ...notices.map((policy) => ({ value: policy.id, label: WORDS.policyVersion(policy.input.title, policy.input.version) }))];
}
