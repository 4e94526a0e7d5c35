// Until this page lands, its route shows its title.
export { PlaceholderScreen as RewardsPage } from "@/app/placeholder-screen";
