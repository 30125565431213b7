"""The command line: ``python3 -m dubrix eval EXPRESSION NAME=VALUE ... [options]``.

Evaluates an expression over distributions, each a family (NAME=pert(2,4,9)) or read
from a 'pud' file (NAME=FILE), and prints a summary (pieces, kept probability, error
bound, mean, standard deviation, quantiles), or with --xml the 'pud' text of the
result; --plot also writes its CDF and density to a PNG file. A name used twice is
one quantity.

    python3 -m dubrix eval "max(A, B) + C" A=pert(2,4,9) B=b.xml C=normal(6,1)

Every failure (a bad expression, a missing or unreadable file, malformed XML, a file
whose probabilities are negative or add to more than 1, an error of the library, a
lack of memory) prints one line on standard error and exits with status 2.
"""

import argparse
import math
import re
import sys

__all__ = ["main"]


class _Failure(Exception):
    """A failure to report on one line, exit status 2."""


# The families a NAME=family(args) assignment may name, with their numeric
# parameters (a family's optional pieces=N may follow them).
_FAMILIES = {"uniform": 2, "normal": 2, "lognormal": 2, "exponential": 1, "triangular": 3,
             "pert": 3, "beta": 4, "truncated_normal": 4}
_FAMILY = re.compile(r"^\s*([a-z_]+)\s*\((.*)\)\s*$", re.S)

# The most a file's probabilities may add to beyond 1: the rounding of its digits. The
# library writes six significant digits, so each probability may be up to 5e-6 of
# itself above its value and a whole file up to 5e-6 above 1 (a 100-piece family
# written and read back adds to 1.0000002); refusing less would refuse the library's
# own files, accepting more would accept a file that is plainly wrong.
_TOTAL_SLACK = 5e-6


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        raise _Failure(message)


def _parser():
    parser = _Parser(prog="python3 -m dubrix", description="Computing with uncertain quantities.")
    commands = parser.add_subparsers(dest="command", metavar="COMMAND")
    commands.required = True
    families = ", ".join(f"{name}({', '.join('abcd'[:n])})" for name, n in _FAMILIES.items())
    ev = commands.add_parser(
        "eval", help="evaluate an expression over families and distributions in 'pud' files",
        formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Evaluates EXPRESSION (+, -, *, /, max(), min(), numbers, parentheses) "
                    "over distributions and prints a summary. The mean and standard "
                    "deviation are those of the distribution the reductions kept, normalised, "
                    "as the quantiles are. A name used twice is one quantity (A - A is 0).\n\n"
                    f"Families: {families}, each with an optional pieces=N (default 100).\n"
                    "A family keeps full precision; a 'pud' file holds the six significant "
                    "digits it was written with.\n\n"
                    "Without precision options the package's default precision applies; "
                    "--drop asks for the operators' own rule.")
    ev.add_argument("expression", help='for example "max(A, B) + C"')
    ev.add_argument("variables", nargs="*", metavar="NAME=VALUE",
                    help="a distribution for a name of the expression: a family such as "
                         "pert(2,4,9) or normal(6,1), or a 'pud' file")
    ev.add_argument("--drop", action="store_true",
                    help="the operators' own rule: 15 pieces, the pieces a reduction removes "
                         "taking their probability with them")
    ev.add_argument("--pieces", type=int, default=None,
                    help="the largest number of pieces of each result (15 with --drop)")
    ev.add_argument("--segment-probability", type=float, default=None,
                    help="the largest probability of a segment (0.01 with --drop)")
    ev.add_argument("--conserve", action="store_true",
                    help="merge pieces instead of removing them, so no probability is lost")
    ev.add_argument("--fine", action="store_true",
                    help="the library's fine precision (more pieces, conserved); --pieces and "
                         "--segment-probability still apply on top of it")
    ev.add_argument("--quantiles", default="0.1,0.5,0.9",
                    help="comma-separated probabilities for the summary (default 0.1,0.5,0.9)")
    ev.add_argument("--dependence", action="append", metavar="A,B=KIND",
                    help="join the two names one operation of the expression combines: "
                         "KIND is comonotone, countermonotone, gaussian(rho) or unknown "
                         "(bounds over every dependence: quantile ranges, the CDF band and "
                         "the mean range); the other operations stay as they are")
    ev.add_argument("--xml", action="store_true", help="print the result's 'pud' text instead")
    ev.add_argument("--plot", metavar="PNG", help="also write the CDF and density to this file")
    return parser


def _read_variables(assignments):
    variables = {}
    for assignment in assignments:
        name, sep, value = assignment.partition("=")
        if not sep or not name.isidentifier() or not value:
            raise _Failure(f"{assignment!r} is not NAME=FILE or NAME=family(...)")
        if name in ("max", "min"):
            raise _Failure(f"{name} is a function, not a name for a distribution")
        if name in variables:
            raise _Failure(f"{name} is given twice")
        family = _FAMILY.match(value)
        if family is not None and family.group(1) in _FAMILIES:
            variables[name] = _family(name, family.group(1), family.group(2))
        else:
            variables[name] = _read_file(name, value)
    return variables


def _family(name, family, arguments):
    import dubrix

    where = f"{name}={family}({arguments})"
    if not hasattr(dubrix, family):
        raise _Failure(f"{where}: this build of dubrix has no {family}")
    numbers, keywords = [], {}
    for text in [a.strip() for a in arguments.split(",")] if arguments.strip() else []:
        key, sep, number = text.partition("=")
        if sep and key.strip() != "pieces":
            raise _Failure(f"{where}: {key.strip()!r} is not a parameter (only pieces=N is)")
        try:
            if sep:
                keywords["pieces"] = int(number)
            else:
                numbers.append(float(text))
        except ValueError:
            raise _Failure(f"{where}: {(number if sep else text)!r} is not a number") from None
    if len(numbers) != _FAMILIES[family]:
        raise _Failure(f"{where}: {family} takes {_FAMILIES[family]} numbers, "
                       f"got {len(numbers)}")
    try:
        return getattr(dubrix, family)(*numbers, **keywords)
    except (ValueError, ArithmeticError, TypeError) as e:
        raise _Failure(f"{where}: {e}") from None


def _read_file(name, path):
    import dubrix

    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        raise _Failure(f"{name}={path}: cannot read the file: "
                       f"{getattr(e, 'strerror', None) or e}") from None
    try:
        x = dubrix.RealPUD.from_xml(text)
    except ValueError as e:
        raise _Failure(f"{name}={path}: {e}") from None
    # from_xml refuses a negative probability; a total above 1 is the file's to answer.
    total = math.fsum(x.probs)
    if total > 1.0 + _TOTAL_SLACK:
        raise _Failure(f"{name}={path}: the probabilities add to {total:.12g}, above 1")
    return x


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
    bound = result.error_bound
    lines.append(f"error bound      {'none (not certified)' if bound is None else f'{bound:.3g}'}")
    lines.append(f"mean             {kept.mean():.6g}")
    lines.append(f"sd               {kept.std():.6g}")
    lo, hi = kept.support()
    lines.append(f"support          [{lo:.6g}, {hi:.6g}]")
    for p, q in zip(quantiles, kept.quantile(quantiles) if quantiles else []):
        lines.append(f"{_percentile_name(p):<17}{q:.6g}")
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


def _pairing(args, tree):
    """((A, B), dependence) of --dependence A,B=KIND, or None without one; checked
    against the expression before anything is computed."""
    from . import _dependence, expression

    if not args.dependence:
        return None
    if len(args.dependence) > 1:
        raise _Failure("--dependence is given more than once: it joins one pair of names")
    text = args.dependence[0]
    names_text, sep, kind = text.partition("=")
    pair = tuple(n.strip() for n in names_text.split(","))
    if not sep or len(pair) != 2 or not all(n.isidentifier() for n in pair):
        raise _Failure(f"--dependence {text!r} is not A,B=KIND")
    try:
        dependence = _dependence.parse_named(kind, "--dependence")
    except ValueError as e:
        raise _Failure(str(e)) from None
    if dependence == "independent":
        return None
    used = expression.names(tree)
    for name in pair:
        if name not in used:
            raise _Failure(f"--dependence {names_text}: the expression does not use {name}")
    if args.xml and dependence == "unknown":
        raise _Failure("--xml prints one distribution; under --dependence ...=unknown the "
                       "answer is a p-box, two")
    return pair, dependence


def _dependent(tree, variables, precision, pair, dependence):
    from . import _dependence, _precision

    precision = _precision.resolve(precision, "eval") if precision else _precision.current()
    return _dependence.evaluate_pair(tree, variables, precision, pair, dependence)


def _pbox_summary(box, quantiles, pair):
    import numpy as np

    lo, hi = box.left.support()[0], box.right.support()[1]
    mean_lo, mean_hi = box.mean()
    lines = [f"bounds over every dependence of {pair[0]} and {pair[1]}",
             f"support          [{lo:.6g}, {hi:.6g}]",
             f"mean             [{mean_lo:.6g}, {mean_hi:.6g}]"]
    if quantiles:
        q_lo, q_hi = box.quantile(quantiles)
        for p, a, b in zip(quantiles, q_lo, q_hi):
            lines.append(f"{_percentile_name(p):<17}[{a:.6g}, {b:.6g}]")
    # The band is widest at a bound's end or just before one: both CDFs are linear
    # between their ends.
    ends = np.unique(np.concatenate([box.left.lows, box.left.highs, box.right.lows,
                                     box.right.highs]))
    ts = np.concatenate([ends, np.nextafter(ends, -np.inf)])
    cdf_lo, cdf_hi = box.cdf(ts)
    widest = int(np.argmax(cdf_hi - cdf_lo))
    lines.append(f"CDF band         widest {cdf_hi[widest] - cdf_lo[widest]:.6g} at "
                 f"{ts[widest]:.6g}: P(X <= {ts[widest]:.6g}) in "
                 f"[{cdf_lo[widest]:.6g}, {cdf_hi[widest]:.6g}]")
    return lines


def _percentile_name(p):
    percent = 100.0 * p
    return f"P{percent:.0f}" if math.isclose(percent, round(percent)) else f"P{percent:g}"


def _plot_pbox(box, path, title):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(6, 4), layout="constrained")
    box.plot(ax=ax)
    ax.set_title(title)
    fig.savefig(path, dpi=110)
    plt.close(fig)


def _eval(args):
    import dubrix
    from . import expression

    precision = dubrix.fine_precision() if args.fine else {}
    if args.drop:
        if args.fine or args.conserve:
            raise _Failure("--drop is the operators' own rule: it takes no --fine or --conserve")
        precision = dict(dubrix._precision.OPERATORS_RULE)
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
        raise _Failure("no file for " + ", ".join(missing) +
                       " (give NAME=FILE or NAME=family(...))")
    pairing = _pairing(args, tree)
    try:
        if pairing is None:
            result = expression.evaluate(tree, variables, **precision)
        else:
            result = _dependent(tree, variables, precision, *pairing)
        if isinstance(result, float):
            result = dubrix.RealPUD(result)
        if isinstance(result, dubrix.PBox):
            text = "\n".join(_pbox_summary(result, quantiles, pairing[0]))
        else:
            text = result.to_xml() if args.xml else "\n".join(_summary(result, quantiles))
    # ArithmeticError: a precision beyond 32 bits; MemoryError: a combination whose
    # working set the library refuses before taking it.
    except (ValueError, ArithmeticError, TypeError, MemoryError) as e:
        raise _Failure(str(e)) from None
    # The plot is written before anything is printed, so that a failure leaves only
    # its one line on standard error.
    if args.plot is not None:
        try:
            if isinstance(result, dubrix.PBox):
                _plot_pbox(result, args.plot, args.expression)
            else:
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
        message = str(e)
    except MemoryError:
        message = "out of memory (ask for fewer pieces or a coarser precision)"
    except RecursionError:
        message = "the expression is nested too deeply"
    except Exception as e:  # noqa: BLE001 - the one line promised for every failure
        message = f"{type(e).__name__}: {e}"
    print(f"dubrix: error: {' '.join(message.split())}", file=sys.stderr)
    return 2
