#!/usr/bin/env python3
"""Reads a JSON Lines file strictly and prints each record's keys and values
in a form that keeps every detail, for the tests to compare.

Strict: the file is UTF-8, every line (the last one too) ends with LF alone,
each line is one JSON object, no key repeats, no NaN, Infinity or number
beyond the doubles. Output, one line per record: for each key in order,
hex(key) "=" and the value as n (null), b:true / b:false, i:DIGITS, f:TEXT
(the number as written) or s:hex(UTF-8 of the string), tab-separated."""
import json
import math
import sys


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


class Object(list):
    """An object's key and value pairs, in order."""


def no_repeats(pairs):
    keys = [k for k, _ in pairs]
    if len(set(keys)) != len(keys):
        fail("a key repeats: %r" % keys)
    return Object(pairs)


def reject_constant(name):
    fail("a constant JSON does not have: %s" % name)


def number(text):
    if not math.isfinite(float(text)):
        fail("a number beyond the doubles: %s" % text)
    return ("f", text)


def shown(value):
    if value is None:
        return "n"
    if value is True:
        return "b:true"
    if value is False:
        return "b:false"
    if isinstance(value, tuple):
        return value[0] + ":" + value[1]
    if isinstance(value, str):
        return "s:" + value.encode("utf-8").hex()
    fail("a value that is no scalar: %r" % (value,))


data = open(sys.argv[1], "rb").read()
try:
    text = data.decode("utf-8", errors="strict")
except UnicodeDecodeError as e:
    fail("not UTF-8: %s" % e)
if text and not text.endswith("\n"):
    fail("the last line has no LF")
for number_of_line, line in enumerate(text.split("\n")[:-1], 1):
    if "\r" in line:
        fail("line %d holds a CR" % number_of_line)
    pairs = json.loads(line, object_pairs_hook=no_repeats, parse_constant=reject_constant,
                       parse_float=number, parse_int=lambda s: ("i", s))
    if not isinstance(pairs, Object):
        fail("line %d is no object" % number_of_line)
    print("\t".join(k.encode("utf-8").hex() + "=" + shown(v) for k, v in pairs))
