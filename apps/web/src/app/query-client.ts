// stand-in until its owner's module lands
import { QueryClient } from "@tanstack/react-query";

export const queryClient: QueryClient = new QueryClient();
