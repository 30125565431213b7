"""The expressions of ``python3 -m dubrix eval``: a small parser over a whitelist.

    expression := term (("+" | "-") term)*
    term       := unary (("*" | "/") unary)*
    unary      := "-" unary | primary
    primary    := number | name | ("max" | "min") "(" expression ("," expression)+ ")"
                | "(" expression ")"

Names stand for distributions; numbers are plain decimal numbers (1, 2.5, 1e-3).
Nothing else is accepted, and nothing is ever handed to Python's eval. Distributions
are combined by the library (dubrix.add, ...) at the given precision; a number with a
distribution is a single point, which the library treats as a shift or a scale. A
name used twice is one quantity.

Parsing and evaluation keep their own stacks (operator precedence, then a postfix
program), so nesting depth and length never reach Python's recursion limit.
"""

import re

from . import _program

__all__ = ["ExpressionError", "parse", "names", "evaluate"]


class ExpressionError(ValueError):
    """An expression that does not follow the grammar, or names an unknown variable."""


_TOKEN = re.compile(r"\s*(?:(\d+\.?\d*(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?)|([A-Za-z_]\w*)|(\S))")


def _tokens(text):
    tokens = []
    position = 0
    while True:
        match = _TOKEN.match(text, position)
        if match is None:
            break  # only white space is left
        number, name, symbol = match.groups()
        start = match.start(match.lastindex)
        if number is not None:
            value = float(number)
            if value == float("inf"):
                raise ExpressionError(f"the number {number} at position {start + 1} is too "
                                      "large for a double")
            tokens.append(("number", value, start, number))
        elif name is not None:
            tokens.append(("name", name, start, name))
        elif symbol in "+-*/(),":
            tokens.append((symbol, symbol, start, symbol))
        else:
            raise ExpressionError(f"unexpected character {symbol!r} at position {start + 1}")
        position = match.end()
    tokens.append(("end", None, len(text), ""))
    return tokens


_BINARY = {"+": 1, "-": 1, "*": 2, "/": 2}


def _found(token):
    return "the end" if token[0] == "end" else repr(token[3])


def parse(text):
    """The postfix program of `text`: a tuple of steps ("name", n), ("num", v),
    ("neg",) and the binary ("+",), ("-",), ("*",), ("/",), ("max",), ("min",);
    max and min of k arguments are k - 1 binary steps, folded from the left.
    ExpressionError when the text does not follow the grammar."""
    tokens = _tokens(text)
    if tokens[0][0] == "end":
        raise ExpressionError("the expression is empty")
    out = []
    # The operator stack holds ("neg",), (op,) or ("(", function or None, position,
    # argument count).
    stack = []
    expect_operand = True
    index = 0
    while True:
        token = tokens[index]
        kind, value, position, _ = token
        if expect_operand:
            if kind == "number":
                out.append(("num", value))
                expect_operand = False
            elif kind == "name" and value in ("max", "min"):
                following = tokens[index + 1]
                if following[0] != "(":
                    raise ExpressionError(f"expected '(' at position {following[2] + 1}, "
                                          f"found {_found(following)}")
                stack.append(("(", value, position, 1))
                index += 1
            elif kind == "name":
                out.append(("name", value))
                expect_operand = False
            elif kind == "(":
                stack.append(("(", None, position, 1))
            elif kind == "-":
                stack.append(("neg",))
            else:
                raise ExpressionError(f"expected a number, a name or '(' at position "
                                      f"{position + 1}, found {_found(token)}")
        elif kind in _BINARY:
            while stack and stack[-1][0] != "(" and (
                    stack[-1][0] == "neg" or _BINARY[stack[-1][0]] >= _BINARY[kind]):
                out.append(stack.pop())
            stack.append((kind,))
            expect_operand = True
        elif kind in (",", ")"):
            while stack and stack[-1][0] != "(":
                out.append(stack.pop())
            if not stack or (kind == "," and stack[-1][1] is None):
                closing = "')'" if stack else "an operator or the end"
                raise ExpressionError(f"expected {closing} at position {position + 1}, "
                                      f"found {_found(token)}")
            _, function, start, count = stack.pop()
            # max and min fold from the left, as dubrix.maximum does: each argument
            # after the first is combined with what came before it.
            if function is not None and count >= 2:
                out.append((function,))
            if kind == ",":
                stack.append(("(", function, start, count + 1))
                expect_operand = True
            elif function is not None and count < 2:
                raise ExpressionError(f"{function}() at position {start + 1} needs at least "
                                      "two arguments")
        else:
            while stack and stack[-1][0] != "(":
                out.append(stack.pop())
            expected = "')'" if stack else "an operator or the end"
            if kind != "end" or stack:
                raise ExpressionError(f"expected {expected} at position {position + 1}, "
                                      f"found {_found(token)}")
            return tuple(out)
        index += 1


def names(program):
    """The variable names that `program` uses."""
    return {step[1] for step in program if step[0] == "name"}


def evaluate(program, variables, **precision):
    """The value of `program` (from parse): a float when it uses no distribution,
    else a RealPUD. `variables` maps names to RealPUDs or numbers; a name used twice,
    and inputs that share a distribution, are one quantity. `precision` holds the
    keywords of dubrix.add (the current precision when empty). ExpressionError for a
    name without a value, ValueError as the library raises it (a division by a
    distribution that holds 0, ...)."""
    import dubrix
    from . import _precision, _shared

    if isinstance(program, str):
        program = parse(program)
    precision = _precision.resolve(precision, "evaluate") if precision else _precision.current()
    values = {}
    for name in names(program):
        if name not in variables:
            raise ExpressionError(f"{name} has no value (give it as {name}=FILE)")
        value = variables[name]
        if not isinstance(value, dubrix.RealPUD) and not _shared.is_number(value):
            raise TypeError(f"Dubrix: evaluate: {name} is a {type(value).__name__}, neither a "
                            "RealPUD nor a number")
        values[name] = value if isinstance(value, dubrix.RealPUD) else float(value)
    # The program over the inputs themselves: a name that is a result brings the
    # program it was computed by, so shared inputs show.
    full, inputs = [], {}
    for step in program:
        if step[0] == "name":
            steps, found = _shared.lineage(values[step[1]])
            full.extend(steps)
            inputs.update(found)
        else:
            full.append(step)
    full = tuple(full)
    if not inputs:
        return _plain_value(program, values)
    counts = {}
    for step in full:
        if step[0] == "in":
            counts[step[1]] = counts.get(step[1], 0) + 1
    if max(counts.values()) > 1:
        return _shared.dependent_result(full, inputs, precision)
    def negate(v):
        return _shared.negate(v) if isinstance(v, dubrix.RealPUD) else -v

    def binary(kind, a, b):
        if isinstance(a, float) and isinstance(b, float):
            return _shared.plain(kind, a, b)
        return _shared.combine(kind, a, b, precision)

    return _program.run(program, lambda step: values[step[1]] if step[0] == "name" else step[1],
                        negate, binary)


def _plain_value(program, values):
    from . import _shared

    return _program.run(program, lambda step: values[step[1]] if step[0] == "name" else step[1],
                        lambda v: -v, _shared.plain)
