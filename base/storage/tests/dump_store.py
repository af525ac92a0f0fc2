#!/usr/bin/python3
"""Prints the records of a file-store database, read with plyvel: for each
key in order its kind, index, name and value size, and for an information
record the five fields of its 24-byte value."""
import struct
import sys

import plyvel


def head(key):
    return struct.unpack('<iI', key[:8]) if len(key) >= 8 else None


def compare(a, b):
    ha, hb = head(a), head(b)
    if ha is None or hb is None:
        return (a > b) - (a < b) if (ha is None) == (hb is None) else (1 if ha else -1)
    if ha != hb:
        return -1 if ha < hb else 1
    na, nb = a[8:], b[8:]
    return (na > nb) - (na < nb)


db = plyvel.DB(sys.argv[1], comparator=compare, comparator_name=b'FileKeyComparator')
for key, value in db:
    kind, index = head(key)
    line = '%d %d %s %d' % (kind, index, key[8:].decode('gbk'), len(value))
    if kind == 1:
        line += ' %d %d %d %d %d' % struct.unpack('<IIIQI', value)
    print(line)
db.close()
