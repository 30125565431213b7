"""The expressions of ``python3 -m dubrix eval``: a small parser over a whitelist.

    expression := term (("+" | "-") term)*
    term       := unary (("*" | "/") unary)*
    unary      := "-" unary | primary
    primary    := number | name | ("max" | "min") "(" expression ("," expression)+ ")"
                | "(" expression ")"

Names stand for distributions; numbers are plain decimal numbers (1, 2.5, 1e-3).
Nothing else is accepted, and nothing is ever handed to Python's eval. Distributions
are combined by the library (dubrix.add, ...) at the given precision; a number with a
distribution is a single point, which the library treats as a shift or a scale.
"""

import re

__all__ = ["ExpressionError", "parse", "evaluate"]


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


class _Parser:
    def __init__(self, text):
        self.tokens = _tokens(text)
        self.index = 0

    def peek(self):
        return self.tokens[self.index]

    def take(self, kind):
        token = self.peek()
        if token[0] != kind:
            found = "the end" if token[0] == "end" else repr(token[3])
            expected = "an operator or the end" if kind == "end" else repr(kind)
            raise ExpressionError(f"expected {expected} at position {token[2] + 1}, found {found}")
        self.index += 1
        return token

    def expression(self):
        node = self.term()
        while self.peek()[0] in ("+", "-"):
            op = self.take(self.peek()[0])[0]
            node = (op, node, self.term())
        return node

    def term(self):
        node = self.unary()
        while self.peek()[0] in ("*", "/"):
            op = self.take(self.peek()[0])[0]
            node = (op, node, self.unary())
        return node

    def unary(self):
        if self.peek()[0] == "-":
            self.take("-")
            return ("neg", self.unary())
        return self.primary()

    def primary(self):
        kind, value, position, text = self.peek()
        if kind == "number":
            self.take("number")
            return ("number", value)
        if kind == "name":
            self.take("name")
            if value in ("max", "min"):
                self.take("(")
                arguments = [self.expression()]
                while self.peek()[0] == ",":
                    self.take(",")
                    arguments.append(self.expression())
                self.take(")")
                if len(arguments) < 2:
                    raise ExpressionError(f"{value}() at position {position + 1} needs at least "
                                          "two arguments")
                return (value, arguments)
            return ("name", value)
        if kind == "(":
            self.take("(")
            node = self.expression()
            self.take(")")
            return node
        found = "the end" if kind == "end" else repr(text)
        raise ExpressionError(f"expected a number, a name or '(' at position {position + 1}, "
                              f"found {found}")


def parse(text):
    """The syntax tree of `text`; ExpressionError when it does not follow the grammar."""
    parser = _Parser(text)
    if parser.peek()[0] == "end":
        raise ExpressionError("the expression is empty")
    tree = parser.expression()
    parser.take("end")
    return tree


def names(tree):
    """The variable names that `tree` uses."""
    kind = tree[0]
    if kind == "name":
        return {tree[1]}
    if kind == "number":
        return set()
    if kind == "neg":
        return names(tree[1])
    if kind in ("max", "min"):
        return set().union(*(names(a) for a in tree[1]))
    return names(tree[1]) | names(tree[2])


def evaluate(tree, variables, **precision):
    """The value of `tree`: a float when it uses no distribution, else a RealPUD.
    `precision` holds the keywords of dubrix.add (pieces, segment_probability,
    conserve). ExpressionError for a name without a value, ValueError as the
    library raises it (a division by a distribution that holds 0, ...)."""
    import dubrix

    combine = {"+": dubrix.add, "-": dubrix.subtract, "*": dubrix.multiply,
               "/": dubrix.divide, "max": dubrix.maximum, "min": dubrix.minimum}
    plain = {"+": lambda a, b: a + b, "-": lambda a, b: a - b, "*": lambda a, b: a * b,
             "/": lambda a, b: _divide(a, b), "max": max, "min": min}

    def value(node):
        kind = node[0]
        if kind == "number":
            return node[1]
        if kind == "name":
            if node[1] not in variables:
                raise ExpressionError(f"{node[1]} has no value (give it as {node[1]}=FILE)")
            return variables[node[1]]
        if kind == "neg":
            return -value(node[1])
        if kind in ("max", "min"):
            result = value(node[1][0])
            for argument in node[1][1:]:
                result = apply(kind, result, value(argument))
            return result
        return apply(kind, value(node[1]), value(node[2]))

    def apply(op, a, b):
        if isinstance(a, float) and isinstance(b, float):
            return plain[op](a, b)
        return combine[op](a, b, **precision)

    return value(tree)


def _divide(a, b):
    if b == 0.0:
        raise ValueError(f"Dubrix: eval: division of {a:g} by zero")
    return a / b
