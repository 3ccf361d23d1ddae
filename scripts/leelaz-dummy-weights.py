#!/usr/bin/env python3
"""Writes a Leela Zero weights file whose weights are all zero.

Leela Zero reads its network before it answers any GTP command; this file lets it run in the tests
without a downloaded network. Its play is no better than chance, but it speaks GTP as the real
engine does. The output depends only on the arguments.

Usage: leelaz-dummy-weights.py OUTPUT [BLOCKS [FILTERS]]
"""

import os
import sys

# Weights per layer of the version 1 format: the input convolution, two convolutions per residual
# block, then the policy and value heads (their sizes follow the 19x19 board, not the filters).
def layer_sizes(blocks, filters):
    f = filters
    sizes = [f * 18 * 9, f, f, f]
    sizes += [f * f * 9, f, f, f] * (2 * blocks)
    sizes += [2 * f, 2, 2, 2, 261364, 362, f, 1, 1, 1, 92416, 256, 256, 1]
    return sizes


def main(argv):
    if len(argv) < 2 or len(argv) > 4:
        sys.exit(__doc__.strip())
    output = argv[1]
    blocks = int(argv[2]) if len(argv) > 2 else 2
    filters = int(argv[3]) if len(argv) > 3 else 16
    partial = f"{output}.{os.getpid()}.part"
    with open(partial, "w", encoding="ascii") as out:
        out.write("1\n")
        for size in layer_sizes(blocks, filters):
            out.write(" ".join(["0"] * size) + "\n")
    # A reader never sees half a file, even when two builds write it at once.
    os.replace(partial, output)


if __name__ == "__main__":
    main(sys.argv)
