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
and the engine's own: "negative-net" (a net or PAYE below nil) and "whole" (any other
whole-account error). Prints counts per frequency and the seeds of each category."""
import collections
import datetime as dt
import fileinput
import json
import re

UNPAID = re.compile(r"unpaid leave (\d{4}-\d\d-\d\d): ok")
PAY = re.compile(r"pay (\d+) from (\d{4}-\d\d-\d\d): ok")


def rate_on(seed, day):
    rate = seed["P"]
    for when, amount in sorted(seed["_pays"], key=lambda p: p[0]):
        if when <= day:
            rate = amount
    return rate


def subset_sums(values, limit=8):
    sums = {0}
    for value in values[:limit]:
        sums |= {s + value for s in sums}
    return sums


def category(seed):
    fails = seed.get("fails") or []
    if not fails:
        return "agree"
    if any(f.startswith("negative") for f in fails):
        return "negative-net"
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
    if unpaid and seed["freq"] == "monthly" and seed["_pays"] and whole > 0:
        month = seed["F"]
        earlier = [d for d in unpaid if d < month + "-01"]
        for day in earlier:
            moved = rate_on(seed, day) - seed["P"]
            for days in range(18, 24):
                per_day = moved / days
                for k in range(1, len(earlier) + 1):
                    if abs(whole - per_day * k) <= k:
                        return "backdated-unpaid"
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
