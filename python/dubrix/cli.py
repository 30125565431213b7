"""The command line: ``python3 -m dubrix eval EXPRESSION NAME=FILE ... [options]``.

Evaluates an expression over distributions read from 'pud' files and prints a summary
(pieces, kept probability, mean, standard deviation, quantiles), or with --xml the
'pud' text of the result; --plot also writes its CDF and density to a PNG file.

    python3 -m dubrix eval "max(A, B) + C" A=a.xml B=b.xml C=c.xml --quantiles 0.1,0.5,0.9

Bad expressions, missing or unreadable files, malformed XML and a combination beyond
the library's memory limit print one line on standard error and exit with status 2.
"""

import argparse
import math
import sys

__all__ = ["main"]


class _Failure(Exception):
    """A failure to report on one line, exit status 2."""


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        raise _Failure(message)


def _parser():
    parser = _Parser(prog="python3 -m dubrix", description="Computing with uncertain quantities.")
    commands = parser.add_subparsers(dest="command", metavar="COMMAND")
    commands.required = True
    ev = commands.add_parser(
        "eval", help="evaluate an expression over distributions read from 'pud' files",
        description="Evaluates EXPRESSION (+, -, *, /, max(), min(), numbers, parentheses) "
                    "over distributions read from 'pud' XML files and prints a summary. The "
                    "mean and standard deviation are those of the distribution the "
                    "reductions kept, normalised, as the quantiles are.")
    ev.add_argument("expression", help='for example "max(A, B) + C"')
    ev.add_argument("variables", nargs="*", metavar="NAME=FILE",
                    help="a distribution for a name of the expression, read from a 'pud' file")
    ev.add_argument("--pieces", type=int, default=None,
                    help="the largest number of pieces of each result (default 15)")
    ev.add_argument("--segment-probability", type=float, default=None,
                    help="the largest probability of a segment (default 0.01)")
    ev.add_argument("--conserve", action="store_true",
                    help="merge pieces instead of removing them, so no probability is lost")
    ev.add_argument("--fine", action="store_true",
                    help="the library's fine precision (more pieces, conserved); --pieces and "
                         "--segment-probability still apply on top of it")
    ev.add_argument("--quantiles", default="0.1,0.5,0.9",
                    help="comma-separated probabilities for the summary (default 0.1,0.5,0.9)")
    ev.add_argument("--xml", action="store_true", help="print the result's 'pud' text instead")
    ev.add_argument("--plot", metavar="PNG", help="also write the CDF and density to this file")
    return parser


def _read_variables(assignments):
    import dubrix

    variables = {}
    for assignment in assignments:
        name, sep, path = assignment.partition("=")
        if not sep or not name.isidentifier() or not path:
            raise _Failure(f"{assignment!r} is not NAME=FILE")
        if name in ("max", "min"):
            raise _Failure(f"{name} is a function, not a name for a distribution")
        if name in variables:
            raise _Failure(f"{name} is given twice")
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except (OSError, UnicodeDecodeError) as e:
            raise _Failure(f"{name}={path}: cannot read the file: "
                           f"{getattr(e, 'strerror', None) or e}") from None
        try:
            variables[name] = dubrix.RealPUD.from_xml(text)
        except ValueError as e:
            raise _Failure(f"{name}={path}: {e}") from None
    return variables


def _quantiles(text):
    try:
        values = [float(p) for p in text.split(",") if p.strip()]
    except ValueError:
        raise _Failure(f"--quantiles {text!r} is not a comma-separated list of numbers") from None
    for p in values:
        if not 0.0 <= p <= 1.0:
            raise _Failure(f"--quantiles: {p:g} is outside [0, 1]")
    return values


def _summary(result, quantiles):
    lines = [f"pieces           {len(result)}"]
    if result.unknown:
        return lines + ["the result is the unknown distribution"]
    kept = result.normalized()
    lines.append(f"kept probability {result.total_probability():.6g}")
    lines.append(f"mean             {kept.mean():.6g}")
    lines.append(f"sd               {kept.std():.6g}")
    lo, hi = kept.support()
    lines.append(f"support          [{lo:.6g}, {hi:.6g}]")
    for p, q in zip(quantiles, kept.quantile(quantiles) if quantiles else []):
        percent = 100.0 * p
        name = f"P{percent:.0f}" if math.isclose(percent, round(percent)) else f"P{percent:g}"
        lines.append(f"{name:<17}{q:.6g}")
    return lines


def _check_plot_path(path):
    """A file name that matplotlib can write to, checked before anything is computed."""
    import os

    if path == "" or path.endswith(("/", os.sep)) or os.path.isdir(path):
        raise _Failure(f"--plot {path!r}: give the name of a file to write, not a directory")


def _plot(result, path, title, quantiles):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, (left, right) = plt.subplots(1, 2, figsize=(10, 4), layout="constrained")
    marks = quantiles or None
    result.plot(kind="cdf", ax=left, quantiles=marks)
    result.plot(kind="pdf", ax=right, quantiles=marks)
    left.set_title("CDF")
    right.set_title("density")
    fig.suptitle(title)
    fig.savefig(path, dpi=110)
    plt.close(fig)


def _eval(args):
    import dubrix
    from . import expression

    precision = dubrix.fine_precision() if args.fine else {}
    if args.pieces is not None:
        precision["pieces"] = args.pieces
    if args.segment_probability is not None:
        precision["segment_probability"] = args.segment_probability
    if args.conserve:
        precision["conserve"] = True
    quantiles = _quantiles(args.quantiles)
    if args.plot is not None:
        _check_plot_path(args.plot)
    try:
        tree = expression.parse(args.expression)
    except expression.ExpressionError as e:
        raise _Failure(f"bad expression: {e}") from None
    variables = _read_variables(args.variables)
    missing = sorted(expression.names(tree) - variables.keys())
    if missing:
        raise _Failure("no file for " + ", ".join(missing) + " (give NAME=FILE)")
    try:
        result = expression.evaluate(tree, variables, **precision)
        if isinstance(result, float):
            result = dubrix.RealPUD(result)
        text = result.to_xml() if args.xml else "\n".join(_summary(result, quantiles))
    # ArithmeticError: a precision beyond 32 bits; MemoryError: a combination whose
    # working set the library refuses before taking it.
    except (ValueError, ArithmeticError, MemoryError) as e:
        raise _Failure(str(e)) from None
    # The plot is written before anything is printed, so that a failure leaves only
    # its one line on standard error.
    if args.plot is not None:
        try:
            _plot(result, args.plot, args.expression, quantiles)
        except OSError as e:
            raise _Failure(f"--plot {args.plot}: {e.strerror or e}") from None
        except ValueError as e:  # a format matplotlib does not write
            raise _Failure(f"--plot {args.plot}: {e}") from None
    print(text)
    return 0


def main(argv=None):
    """Runs the command line with `argv` (sys.argv[1:] when None); returns the exit
    status: 0, or 2 after one line on standard error."""
    try:
        args = _parser().parse_args(argv)
        return _eval(args)
    except _Failure as e:
        print(f"dubrix: error: {e}", file=sys.stderr)
        return 2
