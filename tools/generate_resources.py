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

The networks are placeholders for the sound design that comes later, but they
already behave as the instrument needs: each output changes smoothly across
the pad, every model differs from the others, and the outputs cover most of
0..1 instead of clustering at 0.5.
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


def network(model):
    """One model's network. The hidden units are soft ridges across the pad at
    random angles; the outputs mix them with moderate weights."""
    rng = random.Random(SEED_BASE + 7919 * model)

    hidden_w = [[0.0] * HIDDEN for _ in range(2)]
    hidden_b = [0.0] * HIDDEN
    for c in range(HIDDEN):
        angle = rng.uniform(0.0, 2.0 * math.pi)
        steepness = rng.uniform(2.5, 6.0)
        wx, wy = steepness * math.cos(angle), steepness * math.sin(angle)
        # Centre each ridge somewhere on the pad so that it crosses it.
        cx, cy = rng.uniform(0.2, 0.8), rng.uniform(0.2, 0.8)
        hidden_w[0][c] = round(wx, 6)
        hidden_w[1][c] = round(wy, 6)
        hidden_b[c] = round(-(wx * cx + wy * cy), 6)

    out_w = [[0.0] * LIST_SIZE for _ in range(HIDDEN)]
    out_b = [0.0] * LIST_SIZE
    for c in range(LIST_SIZE):
        weights = [rng.gauss(0.0, 2.2) for _ in range(HIDDEN)]
        # Hidden activations sit around 0.5: centre the sum, then shift it a little.
        centre = -0.5 * sum(weights)
        for r in range(HIDDEN):
            out_w[r][c] = round(weights[r], 6)
        out_b[c] = round(centre + rng.gauss(0.0, 0.8), 6)

    layers = [
        {"activation": 1, "biases": hidden_b, "cols": HIDDEN, "rows": 2, "weights": hidden_w},
        {"activation": 1, "biases": out_b, "cols": LIST_SIZE, "rows": HIDDEN, "weights": out_w},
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


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    out = args[0] if args else os.path.join(here, "..", "resources")

    if check:
        stale = []
        for name, text in files():
            path = os.path.join(out, name)
            if not os.path.exists(path) or open(path, "rb").read() != crlf_bytes(text):
                stale.append(name)
        if stale:
            print("out of date: " + ", ".join(stale))
            sys.exit(1)
        print("all %d generated files are up to date" % (len(list(files()))))
        return

    os.makedirs(out, exist_ok=True)
    for name, text in files():
        with open(os.path.join(out, name), "wb") as f:
            f.write(crlf_bytes(text))


if __name__ == "__main__":
    main()
