// Until this page lands, its route shows its title.
export { PlaceholderScreen as RewardsGuardrailsPage } from "@/app/placeholder-screen";
