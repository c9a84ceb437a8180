#!/usr/bin/env python3
"""Writes the scripts a profile-guided build (scripts/build) trains KelCompiler on.

    scripts/pgo-training.py FOLDER

FOLDER gets training-N.txt: scripts of the kind that take a build's time,
declarations, arithmetic, comparisons, if, else, while and calls of built-in
functions with literals and variables, a few thousand lines each and far
from any limit. The same scripts every time (a fixed seed), so that two
builds of one source lay their code out alike.
"""

import os
import random
import sys

INTS = [f"n{i}" for i in range(12)]
FLOATS = [f"f{i}" for i in range(8)]


def int_term(rng):
    return rng.choice(INTS) if rng.random() < 0.6 else str(rng.randint(0, 99))


def float_term(rng):
    return rng.choice(FLOATS) if rng.random() < 0.6 else f"{rng.randint(0, 20)}.{rng.randint(0, 99):02d}"


def int_expression(rng):
    # A product first, then sums: the script's operators share one level and
    # group from the left, so that order means what it says.
    parts = [int_term(rng)]
    if rng.random() < 0.4:
        parts += ["*", int_term(rng)]
    for _ in range(rng.randint(0, 2)):
        parts.append(rng.choice(["+", "-"]))
        parts.append(int_term(rng))
    return " ".join(parts)


def condition(rng):
    def comparison():
        return f"({rng.choice(INTS)} {rng.choice(['<', '>', '<=', '>=', '==', '!='])} {int_term(rng)})"

    if rng.random() < 0.3:
        return f"{comparison()} {rng.choice(['&&', '||'])} {comparison()}"
    return comparison()[1:-1]


def simple_statement(rng, step):
    kind = rng.randrange(9)
    if kind == 0:
        return f"{rng.choice(INTS)} = {int_expression(rng)};"
    if kind == 1:
        return f"{rng.choice(FLOATS)} = {float_term(rng)} * {float_term(rng)} + {float_term(rng)};"
    if kind == 2:
        return f"{rng.choice(INTS)} = {rng.choice(INTS)} + 1;"
    if kind == 3:
        return f"Wait({float_term(rng)});"
    if kind == 4:
        return f"{rng.choice(INTS)} = RandomInt(0, {rng.randint(1, 9)});"
    if kind == 5:
        return f'D_Print("step_{step}");'
    if kind == 6:
        return f"{rng.choice(FLOATS)} = Random({float_term(rng)}, {float_term(rng)});"
    if kind == 7:
        return f"Say(Guard, {int_term(rng)});"
    return "Seen = IsCharInView(Guard, Player);"


def script(rng, lines):
    out = ["// Training script for the profile-guided build.", "character Guard;", "point Door;", "int Seen;"]
    out += [f"int {name};" for name in INTS]
    out += [f"float {name};" for name in FLOATS]
    out += ['Guard = GetCharacterByName("Guard01");', "Door = MakePoint(12.5, 0.0, -4.0);",
            "MoveToPositionEx(Guard, Door, 1);"]
    step = 0
    while len(out) < lines:
        step += 1
        shape = rng.randrange(6)
        if shape == 0:
            out += [f"if ({condition(rng)})", "{", "    " + simple_statement(rng, step), "}"]
        elif shape == 1:
            out += [f"if ({condition(rng)})", "    " + simple_statement(rng, step), "else", "{",
                    "    " + simple_statement(rng, step), "    " + simple_statement(rng, step), "}"]
        elif shape == 2:
            counter = rng.choice(INTS)
            out += [f"{counter} = 0;", f"while ({counter} < {rng.randint(2, 5)})", "{",
                    f"    {counter} = {counter} + 1;", "    " + simple_statement(rng, step), "}"]
        else:
            out.append(simple_statement(rng, step))
    out.append("Follow(Player, 1.0, 2);")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(29)
    for index, lines in enumerate([3000, 1500, 200, 40]):
        with open(os.path.join(folder, f"training-{index}.txt"), "w", encoding="ascii", newline="\n") as stream:
            stream.write(script(rng, lines))


if __name__ == "__main__":
    main()
