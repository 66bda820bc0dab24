#!/usr/bin/env python3
"""Fails on a write of a slot-backed store value that bypasses the one way into the parameter vector.

Usage: check-slot-writers.py [project root]   (default: the folder above this script)
Run by the test suite (the CTest test "slot_writers").

The parameter store keeps many model values twice: as a program-wide variable and as a slot of the parameter
vector, and every Run unpacks the vector into the variables, so a command that writes only the variable is
undone by the next Run. The names are those that fitting/parameter_store.cpp assigns from a slot or a flag
(`name = Slot(...)`, `name = Flag(...)`, `name[i] = Slot(...)` ...). Every assignment to such a name in the
program's sources (tests and bench/ left out) must stand in a function that also writes the vector: SetSlot or
SetSlotFlag (fitting/parameter_store.h), PackParameterVector, or an assignment chained
into pfFitVector / pnFitVectorFlags. Any other write is listed in scripts/slot-writers-allowed.txt with the
reason it is sound (a computation that the caller packs, a value the Run derives itself, ...); a write that is
neither fails the check, naming file, line and name. Listed writes that no longer exist are reported, not
failed, so that a file mended elsewhere does not break the suite.
"""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
store = os.path.join(root, "fitting", "parameter_store.cpp")
allowed_path = os.path.join(root, "scripts", "slot-writers-allowed.txt")
text = open(store, encoding="utf-8", errors="replace").read()

names = set()
for m in re.finditer(r"\b([A-Za-z_]\w*(?:\.\w+)?)\s*(?:\[[^\]]*\])?\s*=\s*(?:static_cast<[^>]+>\()?\s*(?:std::floor\()?\s*"
                     r"(?:Slot|Flag|SlotFlag)\s*\(|\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*=\s*pfFitVector\[", text):
    n = m.group(1) or m.group(2)
    if n and not n.startswith(("pfFitVector", "pnFitVectorFlags")):
        names.add(n)
# the program's own names of stored values (Hungarian prefixes); local helpers such as "value" are not values
names = {n for n in names if re.match(r"^(f|pf|pn|b|n|d|i|sz)[A-Z]", n.split(".")[-1])}
if not names:
    sys.exit("found no value assigned from a slot in fitting/parameter_store.cpp")

writes_vector = re.compile(r"\bSetSlot\s*\(|\bSetSlotFlag\s*\(|\bPackParameterVector\s*\(|"
                           r"\bpfFitVector\s*\[[^\]]*\]\s*=[^=]|\bpnFitVectorFlags\s*\[[^\]]*\]\s*=[^=]")
assign = re.compile(r"(?<![\w.>])(" + "|".join(sorted((re.escape(n) for n in names), key=len, reverse=True)) +
                    r")\s*(?:\[[^\]]*\])?\s*(?:[-+*/]?=)(?!=)")

# "path | name | the line's code, stripped | reason"
allowed = {}
for raw in open(allowed_path, encoding="utf-8"):
    line = raw.strip()
    if not line or line.startswith("#"):
        continue
    parts = [p.strip() for p in line.split("|")]
    if len(parts) != 4 or not parts[3]:
        sys.exit("slot-writers-allowed.txt: a line needs path | name | code | reason: " + line)
    allowed[(parts[0], parts[1], parts[2])] = parts[3]

rows = []
for dirpath, dirnames, filenames in os.walk(root):
    rel = os.path.relpath(dirpath, root)
    top = rel.split(os.sep)[0]
    if rel != "." and (top in ("tests", "bench", "scripts") or top.startswith(("build", "."))):
        dirnames[:] = []
        continue
    for fn in filenames:
        if not fn.endswith((".cpp", ".h", ".inc")):
            continue
        path = os.path.join(dirpath, fn)
        relpath = os.path.relpath(path, root).replace(os.sep, "/")
        if relpath == "fitting/parameter_store.cpp":
            continue
        lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
        # top-level functions by brace depth; a namespace's braces are not counted
        depth, start, funcs = 0, None, []
        for i, line in enumerate(lines):
            code = re.sub(r"//.*", "", line)
            if re.match(r"^\s*(namespace\b|extern\s+\"C\")[^{]*\{", code):
                continue
            if depth == 0 and "{" in code and start is None:
                start = i
            depth = max(0, depth + code.count("{") - code.count("}"))  # a namespace's closing brace
            if depth == 0 and start is not None:
                funcs.append((start, i))
                start = None
        for a, b in funcs:
            body = "\n".join(re.sub(r"//.*", "", l) for l in lines[a:b + 1])
            if writes_vector.search(body):
                continue
            for k in range(a, b + 1):
                code = re.sub(r"//.*", "", lines[k])
                if re.search(r"^\s*(extern|static\s+)?(const\s+)?(float|int|double|char|uint8_t|bool|auto)\b", code):
                    continue  # a declaration or a local of the same name
                for m in assign.finditer(code):
                    rows.append((relpath, k + 1, m.group(1), code.strip()))

failed, used = [], set()
for relpath, ln, name, code in rows:
    key = (relpath, name, code)
    if key in allowed:
        used.add(key)
    else:
        failed.append("%s:%d: %s written without its slot: %s" % (relpath, ln, name, code))
for key in sorted(set(allowed) - used):
    print("note: listed write no longer found: %s | %s | %s" % key)
for f in failed:
    print(f)
if failed:
    print("%d writes of slot-backed values bypass SetSlot/SetSlotFlag/PackParameterVector; write the value with "
          "its slot, or list the line with its reason in scripts/slot-writers-allowed.txt" % len(failed))
    sys.exit(1)
print("every write of the %d slot-backed names goes with its slot or is listed (%d listed)" % (len(names), len(used)))
