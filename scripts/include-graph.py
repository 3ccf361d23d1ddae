#!/usr/bin/env python3
"""Folder-level include graph of src/: one node per folder, an edge to each folder it includes
from, labelled with the number of #include lines. Writes Graphviz dot to stdout:

    scripts/include-graph.py src | dot -Tsvg -o include-graph.svg
"""
import os, re, sys, collections
root = sys.argv[1] if len(sys.argv) > 1 else "src"
edges = collections.Counter()
folders = set()
for dirpath, _, files in os.walk(root):
    for name in files:
        if not name.endswith((".h", ".cpp")): continue
        src = os.path.relpath(dirpath, root)
        if src == ".": src = "main"
        folders.add(src)
        for line in open(os.path.join(dirpath, name), encoding="utf-8"):
            m = re.match(r'#include "([^"]+)"', line)
            if not m: continue
            dst = os.path.dirname(m.group(1)) or src
            if dst != src: edges[(src, dst)] += 1
print("digraph src {\n  rankdir=LR; node [shape=box, fontname=Helvetica];")
for f in sorted(folders): print(f'  "{f}";')
for (a, b), n in sorted(edges.items()): print(f'  "{a}" -> "{b}" [label="{n}"];')
print("}")
