// Until this page lands, its route shows its title.
export { PlaceholderScreen as TeamPage } from "@/app/placeholder-screen";
