"""Judges one Ardour run of scripts/check-in-ardour from what it printed, what it
wrote of the values Ardour showed, and the state it saved. Prints one line
saying what passed, or what failed and the end of the run's output, and exits 1
on a failure. Usage: check.py MODE SESSION_DIR LOG RC [SHOWN]

MODE is a macro lanes' automation mode (Off, Play, Write, Touch, Latch) for
roll.lua, Standing for stand.lua or Steps for steps.lua.
"""
import base64
import re
import sys

mode, session, log, rc = sys.argv[1:5]
shown_file = sys.argv[5] if len(sys.argv) > 5 else None
text = open(log).read()

# Normalised ranges of the parameters the checks read from the saved state.
TOPS = {"Fluid": 500, "Stress": 500, "Bleed": 100, "Spike": 200, "Bend": 12, "Instability": 100}
MACROS = ["Fluid", "Stress", "Bleed", "Spike"]


def fail(why):
    print(f"{mode}: FAIL: {why} (ardour7-lua exited {rc})")
    print(text[-2000:])
    sys.exit(1)


def saved(snapshot, names):
    """What the QUAVIR state saved in a snapshot holds of the names, normalised."""
    ardour = open(f"{session}/{snapshot}.ardour").read()
    chunk = re.search(r'<Processor [^>]*name="QUAVIR".*?<chunk>([^<]*)</chunk>', ardour, re.S).group(1)
    state = base64.b64decode("".join(chunk.split())).decode("latin1")
    values = dict(re.findall(r'<PARAM id="(\w+)" value="([^"]+)"', state))
    return [float(values[name]) / TOPS[name] for name in names]


def numbers(pattern):
    found = re.search(pattern, text)
    if not found:
        fail(f"printed no line matching '{pattern}'")
    return [float(v) for v in found.group(1).split()]


def rolled_then_saved(names):
    """The roll reached its end, and what Ardour shows after the stop is what it
    shows after the save and what the saved state holds."""
    rolled = re.search(r"rolled (\d+) (\d+)", text)
    if not rolled or "closed" not in text:
        fail("did not roll, save and close")
    if int(rolled.group(1)) < int(rolled.group(2)):
        fail(f"stopped at sample {rolled.group(1)} before the end, {rolled.group(2)}")
    after_stop = numbers(r"shown after the stop:(.*)")
    after_save = numbers(r"shown after the save:(.*)")
    state = saved("quavir", names)
    for i, name in enumerate(names):
        if abs(after_stop[i] - after_save[i]) > 1e-6 or abs(after_save[i] - state[i]) > 1e-5:
            fail(f"{name}: shown {after_stop[i]} after the stop, {after_save[i]} after the save, saved {state[i]}")


def rows():
    return [[float(v) for v in line.split()] for line in open(shown_file)]


def roll():
    rolled_then_saved(MACROS)
    reads = rows()
    # One value shown as two numbers: a change of a few last bits of a float,
    # or a small change undone at the next read. The pad moves slowly on a
    # loaded machine, whose reads come closer together on the timeline, so a
    # small change alone is the model's own.
    flips = [(i + 1, MACROS[c], b[c] - a[c]) for i, (a, b, n) in enumerate(zip(reads, reads[1:], reads[2:] + [None]))
             for c in range(4) if 0 < abs(a[c] - b[c]) < 1e-6
             or (0 < abs(a[c] - b[c]) < 1e-5 and n is not None and abs(n[c] - a[c]) < 1e-9)]
    moved = sum(1 for a, b in zip(reads, reads[1:]) for c in range(4) if abs(a[c] - b[c]) >= 1e-5)
    if flips:
        where = ", ".join(f"{name} by {delta:+.1g} at read {i} of {len(reads)}" for i, name, delta in flips)
        fail(f"the macros flipped {len(flips)} times (a change under 1e-6, or one under 1e-5 undone): {where}")
    print(f"{mode}: pass: rolled to the end; the macros moved {moved} times as shown every 100 ms; "
          f"after the stop Ardour shows what the saved state holds (ardour7-lua exited {rc})")


def steps():
    """Lanes ramp upwards between the steps: what Ardour shows sits on a step,
    never goes back a step and never shows one step as two numbers. Ardour puts
    the lane's own value into what it shows before each block, and the plug-in's
    step replaces it when that block ends, so a read may land in between (on a
    loaded machine, whose process cycles stretch, two or three reads in a row):
    a run of at most three reads off the steps, each rounding to the step read
    just before or just after the run, is counted but passes; any other read off
    the steps fails."""
    rolled_then_saved(["Bend", "Instability"])
    reads = rows()
    report, faults = [], []
    for c, (name, top) in enumerate([("Bend", 12), ("Instability", 100)]):
        values = [r[c] for r in reads]
        on = [abs(v * top - round(v * top)) <= 1e-4 for v in values]
        off = [i for i, v in enumerate(values) if not on[i]]
        lone = []  # reads off the steps in a run that passes
        i = 0
        while i < len(values):
            if on[i]:
                i += 1
                continue
            end = i
            while end < len(values) and not on[end]:
                end += 1
            if 0 < i and end < len(values) and end - i <= 3:
                around = (round(values[i - 1] * top), round(values[end] * top))
                if all(round(values[k] * top) in around for k in range(i, end)):
                    lone += range(i, end)
            i = end
        kept = [v for v, o in zip(values, on) if o]
        stepped = [round(v * top) for v in kept]
        changes = sum(1 for a, b in zip(stepped, stepped[1:]) if a != b)
        back = sum(1 for a, b in zip(stepped, stepped[1:]) if b < a)
        flips = sum(1 for a, b in zip(kept, kept[1:]) if 0 < abs(a - b) < 1e-5)
        report.append(f"{name} {len(off)} of {len(values)} reads off its steps ({len(lone)} in short runs, "
                      f"between Ardour's write and the block's end), {changes} changes over "
                      f"{stepped[-1] - stepped[0]} steps, {back} back")
        if len(off) > len(lone):
            faults.append(f"{name} read off its steps {len(off) - len(lone)} times outside a short run between "
                          "reads of the steps it lies between")
        if back:
            faults.append(f"{name} went back a step {back} times")
        if flips:
            faults.append(f"{name} showed one step as two numbers less than 1e-5 apart {flips} times")
    if faults:
        fail("; ".join(faults) + " (" + "; ".join(report) + ")")
    print(f"{mode}: pass: {'; '.join(report)}; after the stop Ardour shows what the saved state holds "
          f"(ardour7-lua exited {rc})")


def standing():
    """Each write of the pad with the transport standing shows the macros it
    moves within a few blocks, and the save that follows moves nothing Ardour
    shows and holds what it shows."""
    block, limit = 512, 8
    if "closed" not in text:
        fail("did not write, save and close")
    writes = re.findall(r"write (\d+): first (-?\d+) last (-?\d+)", text)
    if not writes:
        fail("made no write")
    report, faults = [], []
    for n, first, last in writes:
        first, last = int(first), int(last)
        before = numbers(rf"write {n} shown before the save:(.*)")
        after = numbers(rf"write {n} shown after the save:(.*)")
        state = saved(f"write-{n}", MACROS)
        moved_at_save = max(abs(a - b) for a, b in zip(before, after))
        off_state = max(abs(a - s) for a, s in zip(after, state))
        report.append(f"{last / block:g}" if first >= 0 else "none")
        if first < 0:
            faults.append(f"write {n}: the macros Ardour shows stayed put for 2 s"
                          + (f" and moved by up to {moved_at_save:.2g} at the save" if moved_at_save else ""))
        elif last > limit * block:
            faults.append(f"write {n}: the macros Ardour shows settled {last / block:g} blocks after the write")
        elif moved_at_save:
            faults.append(f"write {n}: the save moved the macros Ardour shows by up to {moved_at_save:.2g}")
        if off_state > 1e-5:
            faults.append(f"write {n}: Ardour shows {after} after the save, the saved state holds {state}")
    if faults:
        fail("; ".join(faults) + f" (blocks until settled: {' '.join(report)})")
    print(f"{mode}: pass: {len(writes)} writes, the macros Ardour shows settled after "
          f"{' '.join(report)} blocks, each save moved nothing and holds what Ardour shows "
          f"(ardour7-lua exited {rc})")


{"Standing": standing, "Steps": steps}.get(mode, roll)()
