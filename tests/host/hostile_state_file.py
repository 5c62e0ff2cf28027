#!/usr/bin/env python3
"""Writes one hostile quavir-host state file and checks that quavir-host refuses
it: a message naming the file, a failing exit, within the test's deadline. The
time and the peak memory of the run are printed, not judged.

usage: hostile_state_file.py KIND QUAVIR-HOST PLUGIN.vst3 FILE
"""
import resource
import struct
import subprocess
import sys
import time

# The host's own format: "VC2!", the text's length, the text, a terminator.
def wrapped(text):
    return b"VC2!" + struct.pack("<I", len(text)) + text + b"\0"

def nested(times):
    return b"<VST3PluginState>" + b"<a>" * times + b"</a>" * times + b"</VST3PluginState>"

KINDS = {
    # The framework read these as sizes: SIZE_MAX, and minutes and gigabytes.
    "minus-one": wrapped(b"<VST3PluginState><IComponent>-1.</IComponent></VST3PluginState>"),
    "two-billion": wrapped(b"<VST3PluginState><IComponent>2000000000.AAAAAAAA</IComponent></VST3PluginState>"),
    # The framework's parser went round in a loop on an instruction followed by text.
    "instruction": wrapped(b"<VST3PluginState><IComponent><?x version=\"1.0\"?>\n-</IComponent></VST3PluginState>"),
    "instruction-unclosed": wrapped(b"<VST3PluginState><?x version=\"1.0\"?>\n-"),
    # ... and recursed until the stack ran out.
    "nested": wrapped(nested(300000)),
    "not-wrapped": b"<VST3PluginState><IComponent>0.</IComponent></VST3PluginState>",
}

def main():
    kind, host, bundle, path = sys.argv[1:5]
    with open(path, "wb") as f:
        f.write(KINDS[kind])

    started = time.monotonic()
    run = subprocess.run([host, bundle, "--load-state", path], capture_output=True, text=True)
    seconds = time.monotonic() - started
    peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    print(f"{kind}: exit {run.returncode} in {seconds:.2f} s, peak {peak_mb:.0f} MB")
    print(run.stderr.strip())

    ok = run.returncode != 0 and "cannot load the state in " + path in run.stderr \
        and "not a state this host saved" in run.stderr
    sys.exit(0 if ok else 1)

if __name__ == "__main__":
    main()
