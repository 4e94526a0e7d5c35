// The rewards programme's service: whether it is open. Its state lives in the
// fake's state object under `rewards`, made on first use so `reset()` starts
// it afresh.

export function defaultRewards() {
  return {
    /** The programme's status as `/api/rewards/status` answers it. */
    open: true,
  };
}

/** The programme's state, made when first asked for. */
export function rewardsOf(state) {
  state.rewards ??= defaultRewards();
  return state.rewards;
}

export const rewardsRoutes = {
  "GET /api/rewards/status": (ctx) => ({ json: { open: rewardsOf(ctx.state).open } }),
};
