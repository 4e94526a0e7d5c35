// A write asked from a confirmation: its refusal is told in a toast and the question
// stays open to try again.
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";

export async function attempt<T>(write: () => Promise<T>): Promise<T> {
  try {
    return await write();
  } catch (error) {
    toast.error(formMessage(error));
    throw error;
  }
}
