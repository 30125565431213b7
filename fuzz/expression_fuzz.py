#!/usr/bin/env python3
"""A fuzz driver for the expression grammar of dubrix.evaluate and `python3 -m dubrix eval`.

libFuzzer cannot drive Python, so this driver mutates a seed corpus of expressions
(fuzz/corpus/expression, one per file) and random token soup, deterministically from
a seed, and runs each input through dubrix.evaluate and through the command line
in-process (cli.main). It fails on any broken promise:

  - evaluate returns a RealPUD or a float, or raises one of the documented errors:
    ValueError (ExpressionError included), TypeError, MemoryError, or an
    ArithmeticError the operations raise;
  - cli.main returns 0 after printing a result and nothing on standard error, or 2
    after exactly one line "dubrix: error: ..." on standard error and nothing on
    standard output, and that line is not an exception the command line did not
    expect (its catch-all writes those as "TypeName: message");
  - a result keeps probabilities that are finite and add to at most 1.

    fuzz/expression_fuzz.py --runs N      N inputs (the CI run replays 2000)
    fuzz/expression_fuzz.py --time S      inputs for S seconds
    fuzz/expression_fuzz.py --seed K      another deterministic sequence

An input that breaks a promise is printed and written to
build/fuzz-artifacts/expression-<n>.txt (the expression, then the keywords or the
command line's options); the exit status is then 1. An input that runs longer than
--hang seconds is a hang: the traceback is dumped and the driver exits.
"""

import argparse
import contextlib
import faulthandler
import io
import math
import os
import random
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# The names the inputs use, the functions and the numbers, plain and extreme.
NAMES = ["A", "B", "C", "N", "Z", "W", "P", "F"]
UNKNOWN_NAMES = ["Q", "a_1", "_", "x"]
NUMBERS = ["0", "1", "2", "2.5", ".5", "3.", "1e-3", "1e308", "1e309", "1e-320", "0.0",
           "123456789012345678901234567890", "1e-400", "7E2"]
SYMBOLS = ["+", "-", "*", "/", "(", ")", ","]
FUNCTIONS = ["max(", "min(", "max", "min", "MAX("]
JUNK = ["@", "$", "**", "1..2", "e5", "1e", "==", "'", '"', "\\", "\t", "\n", " ", "π", "\x00",
        "__import__", "lambda", "A.b", "[", "]", "{", "}", ";", "#", "%", "^", "!", "~"]
TOKENS = NAMES * 3 + UNKNOWN_NAMES + NUMBERS + SYMBOLS * 3 + FUNCTIONS + JUNK

# Precision keywords of evaluate: good ones and the ones the library refuses.
PRECISIONS = [
    {}, {}, {}, {"pieces": 5}, {"pieces": 1}, {"pieces": 100, "conserve": True},
    {"exact": True}, {"exact": True, "pieces": 3}, {"target": 1e-3}, {"target": 1e-5},
    {"pieces": 0}, {"pieces": -1}, {"pieces": 2 ** 40}, {"segment_probability": 0.5},
    {"segment_probability": 0.0}, {"segment_probability": 1.5},
    {"segment_probability": float("nan")}, {"target": -1.0}, {"target": float("nan")},
    {"pieces": 2.5}, {"pieces": "7"}, {"conserve": "yes"},
]
# Options of the command line, good and bad.
OPTIONS = [
    [], [], [], ["--drop"], ["--fine"], ["--conserve"], ["--pieces", "5"], ["--pieces", "0"],
    ["--pieces", "-3"], ["--pieces", "x"], ["--segment-probability", "0.5"],
    ["--segment-probability", "0"], ["--segment-probability", "nan"], ["--xml"],
    ["--quantiles", "0,0.5,1"], ["--quantiles", "2"], ["--quantiles", "a,b"],
    ["--drop", "--fine"], ["--fine", "--pieces", "20"], ["--unknown-option"],
]

DOCUMENTED = (ValueError, TypeError, MemoryError, ArithmeticError)


def seeds():
    folder = os.path.join(HERE, "corpus", "expression")
    texts = []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding="utf-8", errors="surrogateescape") as f:
            texts.append(f.read())
    return texts


def tokenize_roughly(text):
    """Tokens to mutate: names, numbers and single characters."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        j = i + 1
        if c.isalnum() or c in "._":
            while j < len(text) and (text[j].isalnum() or text[j] in "._"):
                j += 1
        out.append(text[i:j])
        i = j
    return out


def mutate(rng, corpus):
    """One new input: a corpus entry mutated a few times, spliced, nested or soup."""
    choice = rng.random()
    if choice < 0.08:
        return "".join(rng.choice(TOKENS) for _ in range(rng.randint(0, 24)))
    if choice < 0.11:
        depth = rng.choice([1, 10, 300, 2000])
        return "(" * depth + rng.choice(NAMES + NUMBERS) + ")" * depth
    if choice < 0.14:
        op = rng.choice(["+", "*", "-", "/"])
        return op.join(rng.choice(NAMES[:4] + NUMBERS[:4]) for _ in range(rng.choice([10, 200, 1000])))
    tokens = tokenize_roughly(rng.choice(corpus))
    for _ in range(rng.randint(1, 4)):
        what = rng.random()
        at = rng.randint(0, len(tokens))
        if what < 0.3 and tokens:
            tokens[min(at, len(tokens) - 1)] = rng.choice(TOKENS)
        elif what < 0.55:
            tokens.insert(at, rng.choice(TOKENS))
        elif what < 0.75 and tokens:
            del tokens[min(at, len(tokens) - 1)]
        elif what < 0.9:
            other = tokenize_roughly(rng.choice(corpus))
            cut = rng.randint(0, len(other))
            tokens = tokens[:at] + other[cut:]
        else:
            text = "".join(tokens)
            if text:
                i = rng.randrange(len(text))
                text = text[:i] + chr(rng.randrange(32, 127)) + text[i + 1:]
            tokens = [text]
    return "".join(tokens)


class Driver:
    def __init__(self):
        import dubrix
        from dubrix import cli

        self.dubrix = dubrix
        self.cli = cli
        # Small inputs, so that each run is fast: families of few pieces, a number, a
        # distribution across 0, a point mass at 0, one read from a file.
        self.inputs = {
            "A": dubrix.uniform(1.0, 2.0),
            "B": dubrix.pert(2.0, 4.0, 9.0, pieces=8),
            "C": dubrix.normal(0.0, 1.0, pieces=8),
            "N": 3.0,
            "Z": dubrix.RealPUD(0.0),
            "W": dubrix.uniform(-1.0, 1.0),
            "P": dubrix.triangular(0.0, 1.0, 4.0, pieces=6),
        }
        self.folder = tempfile.TemporaryDirectory(prefix="dubrix-expression-fuzz-")
        self.file = os.path.join(self.folder.name, "f.xml")
        # Probabilities that six digits write exactly, so that the file adds to 1.
        file_input = dubrix.RealPUD([0.0, 0.5, 2.0], [0.5, 2.0, 6.0], [0.5, 0.25, 0.25])
        with open(self.file, "w", encoding="utf-8") as f:
            f.write(file_input.to_xml())
        self.inputs["F"] = dubrix.RealPUD.from_xml(open(self.file, encoding="utf-8").read())
        self.cli_variables = ["A=uniform(1,2)", "B=pert(2,4,9,pieces=8)", "C=normal(0,1,pieces=8)",
                              "N=uniform(3,3.5)", "Z=uniform(-0.5,0.5)", "W=uniform(-1,1)",
                              "P=triangular(0,1,4,pieces=6)", f"F={self.file}"]

    def check_result(self, result):
        if isinstance(result, float):
            return None
        if not isinstance(result, self.dubrix.RealPUD):
            return f"evaluate returned a {type(result).__name__}"
        probs = list(result.probs)
        if not all(math.isfinite(p) for p in probs):
            return "a probability that is not finite"
        if math.fsum(p for p in probs if p > 0) > 1.0 + 1e-9:
            return f"probabilities adding to {math.fsum(probs)!r}"
        return None

    def run_evaluate(self, text, keywords):
        try:
            result = self.dubrix.evaluate(text, **self.inputs, **keywords)
        except DOCUMENTED:
            return None
        except RecursionError:
            return "RecursionError (nesting is promised to cost no recursion)\n" + traceback.format_exc()
        except Exception:  # noqa: BLE001 - whatever else is the finding
            return traceback.format_exc()
        return self.check_result(result)

    def run_cli(self, text, options, variables):
        out, err = io.StringIO(), io.StringIO()
        try:
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                status = self.cli.main(["eval", text, *variables, *options])
        except SystemExit as e:  # argparse's help or an exit the command line missed
            return f"SystemExit({e.code}) escaped cli.main"
        except BaseException:  # noqa: BLE001
            return "an exception escaped cli.main:\n" + traceback.format_exc()
        stdout, stderr = out.getvalue(), err.getvalue()
        if status == 0:
            if stderr or not stdout:
                return f"status 0 with stdout {stdout!r} and stderr {stderr!r}"
            return None
        if status != 2:
            return f"status {status!r}"
        lines = stderr.splitlines()
        if stdout or len(lines) != 1 or not stderr.endswith("\n"):
            return f"status 2 with stdout {stdout!r} and stderr {stderr!r}"
        line = lines[0]
        if not line.startswith("dubrix: error: "):
            return f"status 2 with the line {line!r}"
        message = line[len("dubrix: error: "):]
        head = message.split(":", 1)[0]
        if head.isidentifier() and (head.endswith("Error") or head.endswith("Exception")):
            return f"an unexpected exception reported as one line: {line!r}"
        return None

    def one(self, rng, text):
        keywords = rng.choice(PRECISIONS)
        options = rng.choice(OPTIONS)
        # Most command lines give every name; some leave names out or give bad values.
        variables = list(self.cli_variables)
        if rng.random() < 0.1:
            variables = rng.sample(variables, rng.randint(0, len(variables)))
        if rng.random() < 0.05:
            variables.append(rng.choice(["A=normal(0)", "B=nofile.xml", "max=uniform(0,1)",
                                         "A=uniform(2,1)", "C", "D=beta(0.01,1,0,1)",
                                         "E=uniform(0,1,pieces=x)"]))
        failure = self.run_evaluate(text, keywords)
        if failure is not None:
            return failure, f"evaluate keywords: {keywords!r}"
        failure = self.run_cli(text, options, variables)
        if failure is not None:
            return failure, f"command line: eval {text!r} {' '.join(variables)} {' '.join(options)}"
        return None


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=None, help="inputs to run")
    parser.add_argument("--time", type=float, default=None, help="seconds to run")
    parser.add_argument("--seed", type=int, default=1, help="the mutations' seed")
    parser.add_argument("--hang", type=float, default=60.0, help="seconds that make a hang")
    parser.add_argument("--artifacts", default=os.path.join(ROOT, "build", "fuzz-artifacts"))
    args = parser.parse_args(argv)
    if args.runs is None and args.time is None:
        args.time = 60.0

    os.environ.setdefault("MPLBACKEND", "Agg")
    driver = Driver()
    corpus = seeds()
    rng = random.Random(args.seed)
    start = time.monotonic()
    runs = findings = 0
    inputs = iter(corpus)
    while True:
        if args.runs is not None and runs >= args.runs:
            break
        if args.time is not None and time.monotonic() - start >= args.time:
            break
        # The seeds first, as they are, then their mutations.
        text = next(inputs, None)
        if text is None:
            text = mutate(rng, corpus)
        faulthandler.dump_traceback_later(args.hang, exit=True)
        found = driver.one(rng, text)
        faulthandler.cancel_dump_traceback_later()
        runs += 1
        if found is not None:
            findings += 1
            failure, how = found
            os.makedirs(args.artifacts, exist_ok=True)
            path = os.path.join(args.artifacts, f"expression-{findings}.txt")
            with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write(text + "\n" + how + "\n")
            shown = text if len(text) <= 200 else text[:200] + f"... ({len(text)} characters)"
            print(f"finding {findings}: {shown!r}\n  {how[:400]}\n  {failure}", file=sys.stderr)
    elapsed = time.monotonic() - start
    print(f"expression_fuzz: {runs} inputs in {elapsed:.0f} s, {findings} findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
