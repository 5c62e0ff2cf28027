#!/usr/bin/env python3
"""Writes QUAVIR's generated data files into resources/.

- description.json: the sound patch's parameter description (the five engine
  parameters, their ranges, defaults, steps and exponents) that the processor
  turns into host parameters.
- mapping1.json .. mapping16.json: one mapping network per model, a 2 -> 5 -> 186
  perceptron closed by the logistic sigmoid after every layer.

Everything is seeded, so running it again gives byte-identical files:

    python3 tools/generate_resources.py [output-folder]
    python3 tools/generate_resources.py --check [folder]   # exit 1 if the files differ

Each network is designed for sound: see "Sound design of the 16 models"
below. The anchor lists are drawn inside ranges that keep the sound alive, and
the network is fitted to them, so each output changes smoothly across the pad.
tests/unit/sound renders every model through the built plug-in to check it.
"""

import json
import math
import os
import random
import sys

LIST_SIZE = 186
HIDDEN = 5
SEED_BASE = 0x51A7C0DE

# Engine parameters in the engine's order: id, minimum, maximum, steps, initial value.
ENGINE_PARAMETERS = [
    ("Fluid", 0.0, 500.0, 0, 100.0),
    ("Stress", 0.0, 500.0, 0, 100.0),
    ("Bleed", 0.0, 100.0, 0, 100.0),
    ("Spike", 0.0, 200.0, 0, 100.0),
    ("Bend", 0.0, 12.0, 13, 7.0),
]

OUTPORTS = ["hfRms", "lfRms", "feedbackA", "feedbackB", "note", "velocity", "modWheel"]


def number(value):
    """Shortest text that reads back as the same double, without a needless '.0'."""
    if float(value).is_integer():
        return str(int(value))
    return repr(float(value))


def description():
    parameters = []
    for index, (pid, lo, hi, steps, initial) in enumerate(ENGINE_PARAMETERS):
        parameters.append({
            "type": "ParameterTypeNumber",
            "index": index,
            "name": pid,
            "paramId": pid,
            "minimum": lo,
            "maximum": hi,
            "exponent": 1,
            "steps": steps,
            "initialValue": initial,
            "isEnum": False,
            "enumValues": [],
            "displayName": "",
            "unit": "",
            "order": 0,
            "debug": False,
            "visible": True,
            "signalIndex": None,
            "ioType": "IOTypeUndefined",
        })
    doc = {
        "parameters": parameters,
        "numParameters": len(parameters),
        "numSignalInParameters": 0,
        "numSignalOutParameters": 0,
        "numInputChannels": 0,
        "numOutputChannels": 2,
        "numMidiInputPorts": 1,
        "numMidiOutputPorts": 0,
        "inports": [{"tag": "allParams", "meta": ""}],
        "outports": [{"tag": name, "meta": ""} for name in OUTPORTS],
        "externalDataRefs": [],
        "patcherName": "orvpatch",
    }
    return json.dumps(doc, indent=2) + "\n"


# ---------------------------------------------------------------------------
# Sound design of the 16 models.
#
# A model is designed as five anchor lists: one for each corner of the pad and
# one for its centre. Between them the wanted list is the bilinear blend of the
# corners, bent towards the centre anchor in the middle of the pad. The
# network is then fitted to that wanted list (in the sigmoid's own logit
# space, by regularised least squares), so every output still changes
# smoothly across the pad.
#
# Anchor values are drawn, seeded, inside ranges that keep the sound alive:
# the extremes of most positions are avoided, and positions whose low or high
# end silences the sound (the output drive at 0, the branch gains at 0, the
# macro slots at their ends) keep a narrower range. Each model's variant
# number and spread were picked by rendering every model on a 5 x 5 grid of
# pad positions and keeping the variants that sound at every point, differ
# most from the other models and move gradually.
# ---------------------------------------------------------------------------

# The range every anchor value keeps to unless KEEP says otherwise.
DEFAULT_RANGE = (0.06, 0.94)

# Positions with a narrower range, and why.
KEEP = {
    8: (0.3, 0.94),     # gain of a main branch: low values thin the sound out
    9: (0.35, 0.94),    # gain of a main branch: low values end the note early
    10: (0.25, 0.94),   # gain of a main branch
    15: (0.45, 0.94),   # drive of the output saturators: 0 silences the output
    94: (0.35, 0.94),   # level the main envelope holds: low values end the note early
    95: (0.3, 0.94),    # time of that envelope's hold segment
    97: (0.45, 0.94),   # time of that envelope's release: low values cut the note short
    98: (0.3, 0.94),    # curve of that release
    138: (0.3, 0.94),   # level the crossfade envelope holds
    57: (0.3, 0.94),    # gain of oscillator branch one
    58: (0.3, 0.94),    # gain of oscillator branch two
    182: (0.3, 0.9),    # Bleed macro
    183: (0.2, 0.5),    # Stress macro: low values collapse the note envelopes to a click
    184: (0.1, 0.55),   # Fluid macro
    185: (0.25, 0.8),   # Spike macro: output drive map
}

# Leanings that give a model its character, as narrower ranges of the
# positions that move the sound most that way.
BRIGHT = {126: (0.55, 0.94),   # harmonic morph of the first oscillator pair: upper partials
          5: (0.55, 0.94),     # one-pole cutoff of the main branch
          166: (0.5, 0.94)}    # frequency ratio of the second oscillator pair
DARK = {126: (0.06, 0.35), 5: (0.06, 0.4), 166: (0.06, 0.4)}
LONG = {183: (0.33, 0.5),      # Stress macro: stretches the note envelopes
        94: (0.6, 0.94),       # level the main envelope holds
        97: (0.65, 0.94)}      # release of the main envelope
PLAIN = {}

# Per model: variant (seed offset chosen by measurement), spread (how far the
# corners move away from the centre anchor, in list units) and leanings.
MODELS = [
    (1, 0.30, (BRIGHT, LONG)),  # Celestium: a bright, slow-moving pad
    (1, 0.30, (BRIGHT,)),       # Prismogen
    (1, 0.30, (PLAIN,)),        # Echolium: a pluck that dies away within a second
    (0, 0.30, (DARK,)),         # Xanon
    (2, 0.30, (BRIGHT,)),       # Solanite
    (3, 0.30, (LONG,)),         # Quantumite
    (1, 0.30, (DARK, LONG)),    # Illusium: a dark, held drone
    (3, 0.30, (PLAIN,)),        # Quixilium: the model a new instance starts with
    (0, 0.30, (BRIGHT, LONG)),  # Auranox
    (3, 0.30, (DARK,)),         # Quarkite: a dark pluck
    (3, 0.30, (DARK, LONG)),    # Neptilium
    (3, 0.30, (LONG,)),         # Valerion
    (1, 0.30, (BRIGHT,)),       # Plasmalith: a bright, ringing pluck
    (1, 0.30, (BRIGHT,)),       # Pyronium
    (3, 0.30, (DARK,)),         # Xenorium
    (3, 0.30, (BRIGHT, LONG)),  # Spectron
]

FIT_GRID = 9          # the wanted list is sampled on FIT_GRID x FIT_GRID pad points
RIDGE = 1e-3          # regularisation of the output weights (not of the biases)
STEEPNESS = 3.2       # slope of the hidden ridges across the pad


def value_range(model, position):
    for leaning in MODELS[model][2]:
        if position in leaning:
            return leaning[position]
    return KEEP.get(position, DEFAULT_RANGE)


def anchors(model):
    """The centre anchor and the four corner anchors (x, y) = (0,0), (1,0), (0,1), (1,1)."""
    variant, spread, _ = MODELS[model]
    rng = random.Random(SEED_BASE + 7919 * model + 104729 * variant)
    centre, corners = [], [[], [], [], []]
    for c in range(LIST_SIZE):
        lo, hi = value_range(model, c)
        home = rng.uniform(lo, hi)
        centre.append(home)
        for k in range(4):
            corners[k].append(min(hi, max(lo, home + spread * rng.uniform(-1.0, 1.0))))
    return centre, corners


def wanted(centre, corners, x, y):
    """The designed list at pad position (x, y)."""
    c00, c10, c01, c11 = corners
    bump = 16.0 * x * (1.0 - x) * y * (1.0 - y)
    out = []
    for c in range(LIST_SIZE):
        blend = ((1 - x) * (1 - y) * c00[c] + x * (1 - y) * c10[c] + (1 - x) * y * c01[c] + x * y * c11[c])
        middle = 0.25 * (c00[c] + c10[c] + c01[c] + c11[c])
        out.append(blend + bump * (centre[c] - middle))
    return out


def sigmoid(z):
    return 1.0 / (math.exp(-z) + 1.0)


def logit(t):
    t = min(0.98, max(0.02, t))
    return math.log(t / (1.0 - t))


def solve(a, rhs):
    """Solves a x = r for each r in rhs (Gaussian elimination, partial pivoting)."""
    n = len(a)
    m = [row[:] for row in a]
    rs = [r[:] for r in rhs]
    for col in range(n):
        piv = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[piv] = m[piv], m[col]
        for r in rs:
            r[col], r[piv] = r[piv], r[col]
        for row in range(col + 1, n):
            f = m[row][col] / m[col][col]
            if f == 0.0:
                continue
            for k in range(col, n):
                m[row][k] -= f * m[col][k]
            for r in rs:
                r[row] -= f * r[col]
    result = []
    for r in rs:
        x = [0.0] * n
        for row in range(n - 1, -1, -1):
            s = r[row] - sum(m[row][k] * x[k] for k in range(row + 1, n))
            x[row] = s / m[row][row]
        result.append(x)
    return result


def hidden_layer(model):
    """Five soft ridges across the pad at evenly spread angles, turned per model."""
    rng = random.Random(SEED_BASE + 31 * model)
    turn = rng.uniform(0.0, math.pi)
    w = [[0.0] * HIDDEN for _ in range(2)]
    b = [0.0] * HIDDEN
    for k in range(HIDDEN):
        angle = turn + k * math.pi / HIDDEN
        wx, wy = STEEPNESS * math.cos(angle), STEEPNESS * math.sin(angle)
        cx, cy = 0.5 + rng.uniform(-0.15, 0.15), 0.5 + rng.uniform(-0.15, 0.15)
        w[0][k] = round(wx, 6)
        w[1][k] = round(wy, 6)
        b[k] = round(-(wx * cx + wy * cy), 6)
    return w, b


def hidden_values(w, b, x, y):
    return [sigmoid(x * w[0][k] + y * w[1][k] + b[k]) for k in range(HIDDEN)]


def fit(model):
    """The two layers of one model's network."""
    hw, hb = hidden_layer(model)
    centre, corners = anchors(model)
    rows, targets = [], []
    for i in range(FIT_GRID):
        for j in range(FIT_GRID):
            x, y = i / (FIT_GRID - 1), j / (FIT_GRID - 1)
            rows.append(hidden_values(hw, hb, x, y) + [1.0])
            targets.append([logit(t) for t in wanted(centre, corners, x, y)])
    n = HIDDEN + 1
    normal = [[sum(r[a] * r[b] for r in rows) + (RIDGE * len(rows) if a == b and a < HIDDEN else 0.0)
               for b in range(n)] for a in range(n)]
    rhs = [[sum(rows[s][a] * targets[s][c] for s in range(len(rows))) for a in range(n)] for c in range(LIST_SIZE)]
    solutions = solve(normal, rhs)
    ow = [[round(solutions[c][r], 6) for c in range(LIST_SIZE)] for r in range(HIDDEN)]
    ob = [round(solutions[c][HIDDEN], 6) for c in range(LIST_SIZE)]
    return hw, hb, ow, ob


def evaluate(layers, x, y):
    """The network's output at (x, y), as the processor computes it."""
    hw, hb, ow, ob = layers
    h = hidden_values(hw, hb, x, y)
    return [sigmoid(sum(h[r] * ow[r][c] for r in range(HIDDEN)) + ob[c]) for c in range(LIST_SIZE)]


def network(model):
    hw, hb, ow, ob = fit(model)
    layers = [
        {"activation": 1, "biases": hb, "cols": HIDDEN, "rows": 2, "weights": hw},
        {"activation": 1, "biases": ob, "cols": LIST_SIZE, "rows": HIDDEN, "weights": ow},
    ]
    lines = ["{", '  "layers": [']
    for i, layer in enumerate(layers):
        lines.append("    {")
        lines.append('      "activation": %d,' % layer["activation"])
        lines.append('      "biases": [' + ", ".join(number(v) for v in layer["biases"]) + "],")
        lines.append('      "cols": %d,' % layer["cols"])
        lines.append('      "rows": %d,' % layer["rows"])
        lines.append('      "weights": [')
        rows = ["        [" + ", ".join(number(v) for v in row) + "]" for row in layer["weights"]]
        lines.append(",\n".join(rows))
        lines.append("      ]")
        lines.append("    }" + ("," if i + 1 < len(layers) else ""))
    lines.append("  ]")
    lines.append("}")
    return "\n".join(lines) + "\n"


def files():
    yield "description.json", description()
    for model in range(16):
        yield "mapping%d.json" % (model + 1), network(model)


def crlf_bytes(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def write_or_check(named_contents, args, default_folder, kind):
    """Writes (name, bytes) pairs into the folder given in args (or the default),
    or with --check among args exits 1 when a file on disk differs."""
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    out = args[0] if args else default_folder
    named_contents = list(named_contents)

    if check:
        stale = []
        for name, content in named_contents:
            path = os.path.join(out, name)
            if not os.path.exists(path) or open(path, "rb").read() != content:
                stale.append(name)
        if stale:
            print("out of date: " + ", ".join(stale))
            sys.exit(1)
        print("all %d generated %s files are up to date" % (len(named_contents), kind))
        return

    os.makedirs(out, exist_ok=True)
    for name, content in named_contents:
        with open(os.path.join(out, name), "wb") as f:
            f.write(content)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_or_check(((name, crlf_bytes(text)) for name, text in files()), sys.argv[1:],
                   os.path.join(here, "..", "resources"), "data")


if __name__ == "__main__":
    main()
