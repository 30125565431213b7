"""The one interpreter of postfix programs: what a result remembers of how it was
computed from its inputs, and what an expression parses to.

A program is a tuple of steps: ("in", token) an input, ("name", name) a variable of
an expression, ("num", x) a number, ("neg",), ("map", f), and a binary step
("+" | "-" | "*" | "/" | "max" | "min",). Every evaluation of one (over
distributions, over numbers, over arrays of cells, into Python source, into the
affine form a*X + b) is this walk with its own meaning of each step.
"""

_LEAVES = frozenset(("in", "name", "num"))


def run(program, leaf, negate, binary, mapped=None):
    """The value of `program`: `leaf(step)` gives an input's, a variable's or a
    number's value, `negate(v)`, `mapped(f, v)` and `binary(op, a, b)` the rest."""
    stack = []
    push, pop = stack.append, stack.pop
    for step in program:
        kind = step[0]
        if kind in _LEAVES:
            push(leaf(step))
        elif kind == "neg":
            push(negate(pop()))
        elif kind == "map":
            push(mapped(step[1], pop()))
        else:
            b = pop()
            push(binary(kind, pop(), b))
    return pop()
