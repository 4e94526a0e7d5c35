"""Sorts the JSON lines of the outside final-period model (one a seed, on stdin or in the
files named) by frequency: agreeing, and each disagreement into the first category whose
figures it matches, else "unsorted". The categories where the model departs from the pay
rules are told by their figures, checked against the seed's own log:
  daily-unpaid     a daily account off by the day rates of unpaid days it deducted (a
                   daily line carries no attendance items: it pays the days it counts)
  cent             one cent, with a day away: the deduction rounded with the basic, where
                   the line rounds it as an item of its own
  backdated-unpaid a monthly account off by what a back-dated pay change moves on an
                   unpaid day of an earlier month (squared at that line's basic)
  backdated-overtime off by what a pay change dated before a claim's day moves on the
                   claim, which the line that paid it priced at the pay of its making
  holiday-leave    off by the pay of leave days taken on a day saved as a holiday since,
                   which the leave ledger gives back while the model still subtracts them
  copy-as-new      a pay change recorded before a reversed run's copy (the first slot's
                   "none" is a copy too), which the model prices as a run made anew where
                   the copy holds the reversed run's lines as they were (told by its steps)
  paye-refund      PAYE below nil on a later line of a month whose earlier lines paid
                   more, which the line refunds ("Earlier pay this month exceeded monthly
                   caps; negative figures refund the difference.")
and the engine's own: "negative-net" (a net below nil, not PAYE alone) and "whole" (any
other whole-account error). Prints counts per frequency and the seeds of each category."""
import collections
import datetime as dt
import fileinput
import json
import re

UNPAID = re.compile(r"unpaid leave (\d{4}-\d\d-\d\d): ok")
PAY = re.compile(r"pay (\d+) from (\d{4}-\d\d-\d\d): ok")
OVERTIME = re.compile(r"overtime (\d{4}-\d\d-\d\d) (\d+): ok")


def rate_on(seed, day):
    rate = seed["P"]
    for when, amount in sorted(seed["_pays"], key=lambda p: p[0]):
        if when <= day:
            rate = amount
    return rate


def half_up(num, den):
    q, r = divmod(abs(num), den)
    q += 1 if 2 * r >= den else 0
    return q if num >= 0 else -q


def overtime_pay(seed, rate, hours_milli):
    """A weekday claim at time and a half, as the model prices it."""
    if seed["freq"] == "monthly":
        return half_up(rate * hours_milli * 15000 * 12, 45000 * 520000)
    if seed["freq"] == "weekly":
        return half_up(rate * hours_milli * 15000, 45000 * 10000)
    return half_up(rate * hours_milli * 15000 * 5, 45000 * 10000)


def rates_before(seed, day):
    """The pays a line may have priced a claim of the day at: the record's and each change's."""
    return {seed["P"]} | {amount for when, amount in seed["_pays"]}


def subset_sums(values, limit=8):
    sums = {0}
    for value in values[:limit]:
        sums |= {s + value for s in sums}
    return sums


def negatives(fails):
    """The (line, figure) pairs a seed's fails find below nil."""
    found = []
    for fail in fails:
        if fail.startswith("negative"):
            found += re.findall(r"\('([^']*)', '([a-z]+)', -\d+\)", fail)
    return found


def category(seed):
    fails = seed.get("fails") or []
    if not fails:
        return "agree"
    below = negatives(fails)
    if any(figure != "paye" for _, figure in below):
        return "negative-net"
    whole = seed.get("whole", 0)
    if below and abs(whole) <= 1:
        return "paye-refund"
    kind = whole_category(seed)
    return kind + ("+paye-refund" if below else "")


def whole_category(seed):
    whole = seed.get("whole", 0)
    log = "\n".join(seed.get("log", []))
    unpaid = sorted(set(UNPAID.findall(log)))
    seed["_pays"] = [(d, int(a)) for a, d in PAY.findall(log)]
    if unpaid and seed["freq"] == "daily" and whole > 0:
        days = [rate_on(seed, d) for d in unpaid if dt.date.fromisoformat(d).isoweekday() != 7]
        if whole in subset_sums(days):
            return "daily-unpaid"
    if unpaid and abs(whole) == 1:
        return "cent"
    if unpaid and seed["freq"] == "monthly" and seed["_pays"]:
        month = seed["F"]
        earlier = [d for d in unpaid if d < month + "-01"]
        for day in earlier:
            moved = rate_on(seed, day) - seed["P"]
            for days in range(18, 24):
                per_day = moved / days
                for k in range(1, len(earlier) + 1):
                    if abs(whole - per_day * k) <= k:
                        return "backdated-unpaid"
    kinds = [step[0] for step in seed.get("steps", [])]
    if "hol" in kinds and "leave" in kinds and whole > 0:
        rate = rate_on(seed, seed["L"])
        day = {"monthly": half_up(rate * 12, 260), "weekly": half_up(rate, 5)}.get(seed["freq"], rate)
        if any(abs(whole - k * day) <= k for k in range(1, kinds.count("leave") + 1)):
            return "holiday-leave"
    first_slot = "A" if seed["freq"] == "monthly" else "W0"
    copied = [i for i, step in enumerate(seed.get("steps", [])) if step[0] == "rev" and (
        step[2] == "copy" or (step[2] == "none" and step[1] == first_slot))]
    if copied and "pay" in kinds[: copied[-1]]:
        return "copy-as-new"
    claims = [(d, int(h)) for d, h in OVERTIME.findall(log)]
    if claims and seed["_pays"]:
        moves = []
        for day, hours in claims:
            now = overtime_pay(seed, rate_on(seed, day), hours)
            moves += [now - overtime_pay(seed, rate, hours) for rate in rates_before(seed, day)]
        if -whole in subset_sums([m for m in moves if m]):
            return "backdated-overtime"
    return "whole"


def main():
    counts = collections.defaultdict(collections.Counter)
    seeds = collections.defaultdict(list)
    for line in fileinput.input():
        line = line.strip()
        if not line.startswith("{"):
            continue
        seed = json.loads(line)
        kind = category(seed)
        counts[seed["freq"]][kind] += 1
        if kind != "agree":
            seeds[(seed["freq"], kind)].append(seed["seed"])
    for freq in sorted(counts):
        total = sum(counts[freq].values())
        parts = ", ".join("%s %d" % (k, v) for k, v in sorted(counts[freq].items()))
        print("%s: %d seeds: %s" % (freq, total, parts))
    for (freq, kind), found in sorted(seeds.items()):
        print("%s %s: %s" % (freq, kind, " ".join(map(str, sorted(found)))))


if __name__ == "__main__":
    main()
