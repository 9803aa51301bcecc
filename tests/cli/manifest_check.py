#!/usr/bin/env python3
"""Reads a dorvek-cli manifest as strictly as JSON allows and prints one line
per table: source, target, outcome, records, header_records, target_size,
target_sha256, losses (joined by "|") and the error's first line, separated by
tabs, "-" for null. Exits 1 with the reason on standard error when a line is
no strict JSON object with the manifest's keys in their order and types."""

import json
import sys

KEYS = ["source", "target", "format", "outcome", "records", "header_records", "error", "losses",
        "warnings", "source_size", "source_mtime", "target_size", "target_sha256", "seconds"]


def pairs(items):
    keys = [k for k, _ in items]
    if len(set(keys)) != len(keys):
        raise ValueError("a key twice: %r" % keys)
    return dict(items)


def constant(name):
    raise ValueError("not JSON: " + name)


def count(v):
    return v is None or (type(v) is int and v >= 0)


def text(v):
    return v is None or type(v) is str


def texts(v):
    return v is None or (type(v) is list and all(type(t) is str for t in v))


def check(n, o):
    if type(o) is not dict or list(o) != KEYS:
        raise ValueError("line %d: not the manifest's keys in order: %r" % (n, o))
    if type(o["source"]) is not str or type(o["target"]) is not str or type(o["format"]) is not str:
        raise ValueError("line %d: source, target and format are texts" % n)
    if o["outcome"] not in ("converted", "salvaged", "failed"):
        raise ValueError("line %d: outcome %r" % (n, o["outcome"]))
    for key in ("records", "header_records", "source_size", "target_size"):
        if not count(o[key]):
            raise ValueError("line %d: %s %r" % (n, key, o[key]))
    for key in ("error", "source_mtime", "target_sha256"):
        if not text(o[key]):
            raise ValueError("line %d: %s %r" % (n, key, o[key]))
    if not texts(o["losses"]) or not texts(o["warnings"]) or o["warnings"] is None:
        raise ValueError("line %d: losses or warnings" % n)
    if type(o["seconds"]) not in (int, float) or o["seconds"] < 0:
        raise ValueError("line %d: seconds %r" % (n, o["seconds"]))
    failed = o["outcome"] == "failed"
    if failed != (o["error"] is not None) or (o["outcome"] == "salvaged") != (o["losses"] is not None):
        raise ValueError("line %d: error or losses do not fit the outcome" % n)
    if failed and (o["records"] is not None or o["target_sha256"] is not None):
        raise ValueError("line %d: a failed table with a target" % n)


def shown(v):
    if v is None:
        return "-"
    if type(v) is list:
        return "|".join(v)
    return str(v)


def main():
    data = open(sys.argv[1], "rb").read()
    lines = data.decode("utf-8").split("\n")
    if lines[-1] != "":
        raise ValueError("the last line has no end")
    for n, line in enumerate(lines[:-1], 1):
        o = json.loads(line, object_pairs_hook=pairs, parse_constant=constant)
        check(n, o)
        error = o["error"].split("\n")[0] if o["error"] is not None else None
        print("\t".join(shown(v) for v in (o["source"], o["target"], o["outcome"], o["records"],
                                            o["header_records"], o["target_size"], o["target_sha256"],
                                            o["losses"], error)))


if __name__ == "__main__":
    try:
        main()
    except (ValueError, UnicodeDecodeError) as e:
        print(e, file=sys.stderr)
        sys.exit(1)
