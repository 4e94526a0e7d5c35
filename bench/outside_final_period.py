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
  line-average-day a monthly line whose period holds a pay change prices a day away at the
                   period's basic over its working days (the attendance rule takes the
                   basic pay of the period), where the model takes that day's own pay;
                   read from the line's own "Unpaid leave" item
  copy-as-new      a pay change recorded before a reversed run's copy (the first slot's
                   "none" is a copy too), which the model prices as a run made anew where
                   the copy holds the reversed run's lines as they were (told by its steps)
  paye-refund      PAYE below nil on a later line of a month whose earlier lines paid
                   more, which the line refunds ("Earlier pay this month exceeded monthly
                   caps; negative figures refund the difference.")
A daily day away may be priced at the pay its line paid as well as at today's (a back-dated
change moves no daily line's days before the final period). Each day away may bring a cent
of its own rounding to a figure ("cent"). A seed off by the sum of two figured categories is
named by both, "backdated-overtime+daily-unpaid": dropping the steps of either leaves the
other alone. And the engine's own: "negative-net" (a net below nil, not PAYE alone) and
"whole" (any other whole-account error). Prints counts per frequency and the seeds of each category."""
import collections
import datetime as dt
import fileinput
import json
import re

MONTHS = {m: i for i, m in enumerate(
    "January February March April May June July August September October November December".split(), 1)}
UNPAID_ITEM = re.compile(r"Unpaid leave \((\d+) days?\)")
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


def pay_of_days(seed, days):
    """What the model may take back for daily unpaid days: each at the pay that stands on it
    now, or at the pay its line was made at (a day before the final period keeps the pay its
    line paid: a later back-dated change moves no daily line)."""
    rates = {seed["P"]} | {amount for _, amount in seed["_pays"]}
    sums = {0}
    for _ in days:
        sums = {s + r for s in sums for r in rates | {0}}
    return sums


def backdated_unpaid(seed, unpaid):
    """Whole figures an earlier month's unpaid day priced again at a back-dated pay gives."""
    month = seed["F"]
    earlier = [d for d in unpaid if d < month + "-01"]
    found = set()
    for day in earlier:
        for days in range(18, 24):
            moved = half_up(rate_on(seed, day), days) - half_up(seed["P"], days)
            found |= {moved * k for k in range(1, len(earlier) + 1)}
    return found


def line_average_day(seed, unpaid):
    """The model's day away less the line's: each earlier month's unpaid day at that day's pay
    over the month's working days, against what the line and any later squaring of its month
    took (its period's basic averaged)."""
    total, seen = 0, False
    for line in seed.get("lines", []):
        name = line[0].split()
        if len(name) != 2 or name[0] not in MONTHS:
            continue
        prefix = "%s-%02d" % (name[1], MONTHS[name[0]])
        days = [d for d in unpaid if d.startswith(prefix) and d < seed["F"] + "-01"]
        items = [(UNPAID_ITEM.match(label), amount) for label, amount in line[5]]
        items = [(int(m.group(1)), amount) for m, amount in items if m]
        if not days or len(items) != 1 or items[0][0] != len(days):
            continue
        # A holiday saved since the line is squared by a later line's adjustment of the month.
        label = "HR adjustment %s %s (leave and attendance)" % (name[0][:3], name[1])
        taken = items[0][1] + sum(a for other in seed["lines"] for l, a in other[5] if l == label)
        working = round(line[1] * len(days) / taken)
        total += sum(half_up(rate_on(seed, d), working) for d in days) - taken
        seen = True
    return {total} if seen else set()


def figured(seed, unpaid, log):
    """Each figured category's possible whole figures, for telling a mix of two."""
    kinds = [step[0] for step in seed.get("steps", [])]
    found = {}
    if unpaid and seed["freq"] == "daily":
        days = [d for d in unpaid if dt.date.fromisoformat(d).isoweekday() != 7]
        found["daily-unpaid"] = pay_of_days(seed, days) - {0}
    if unpaid and seed["freq"] == "monthly" and seed["_pays"]:
        found["backdated-unpaid"] = backdated_unpaid(seed, unpaid)
        found["line-average-day"] = line_average_day(seed, unpaid) - {0}
    if "hol" in kinds and "leave" in kinds:
        day = set()
        for rate in {rate_on(seed, seed["L"]), seed["P"]}:
            day.add({"monthly": half_up(rate * 12, 260), "weekly": half_up(rate, 5)}.get(seed["freq"], rate))
        found["holiday-leave"] = {k * d for d in day for k in range(1, kinds.count("leave") + 1)}
    claims = [(d, int(h)) for d, h in OVERTIME.findall(log)]
    if claims and seed["_pays"]:
        moves = []
        for day, hours in claims:
            now = overtime_pay(seed, rate_on(seed, day), hours)
            moves += [now - overtime_pay(seed, rate, hours) for rate in rates_before(seed, day)]
        found["backdated-overtime"] = {-s for s in subset_sums([m for m in moves if m])} - {0}
    return found


def whole_category(seed):
    whole = seed.get("whole", 0)
    log = "\n".join(seed.get("log", []))
    unpaid = sorted(set(UNPAID.findall(log)))
    seed["_pays"] = [(d, int(a)) for a, d in PAY.findall(log)]
    # Each day away may bring a cent of its own rounding (see "cent").
    cents = len(unpaid)
    if unpaid and seed["freq"] == "daily" and whole > 0:
        # At today's pay first: the copy's figures below may also sum to a day at an old pay.
        days = [rate_on(seed, d) for d in unpaid if dt.date.fromisoformat(d).isoweekday() != 7]
        if whole in subset_sums(days):
            return "daily-unpaid"
    if unpaid and abs(whole) == 1:
        return "cent"
    found = figured(seed, unpaid, log)
    near = lambda value: abs(whole - value) <= cents
    if any(near(v) for v in found.get("backdated-unpaid", ())):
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
    for kind in ("backdated-overtime", "daily-unpaid", "line-average-day"):
        if any(near(v) for v in found.get(kind, ())):
            return kind
    names = sorted(found)
    for i, first in enumerate(names):
        for second in names[i + 1:]:
            if any(near(a + b) for a in found[first] for b in found[second]):
                return first + "+" + second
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
