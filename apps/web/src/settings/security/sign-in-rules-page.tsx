// Until this page lands, its route shows its title.
export { PlaceholderScreen as SignInRulesPage } from "@/app/placeholder-screen";
