#!/usr/bin/python3
"""Writes the pinyin data files from Unihan and iconv.

  gen_pinyin.py <unihan folder> <output folder>

MultiPy.cfg  GBK characters whose readings start with more than one letter,
             one line each: the character, then one letter per reading with
             the most common reading last.
binary1.bin  the initial of every character of the second GB2312 block
             (lead bytes 0xD8 to 0xF7), 94 a row, 0 where there is none.
BIGGB.TAB    Big5 to GB2312 (traditional to simplified), 191 entries a row
             from lead 0xA1, trail 0x40 to 0xFE, two bytes each.
GBBIG.TAB    GB2312 to Big5 (simplified to traditional), 94 entries a row,
             rows 0xA1 to 0xA9 then 0xB0 to 0xF7, two bytes each.
Unconvertible codes map to a full-width question mark.
"""
import bz2
import ctypes
import ctypes.util
import os
import sys
import unicodedata

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]


class Iconv:
    """One conversion of iconv(3), applied to one character at a time."""

    def __init__(self, to_code, from_code):
        self.cd = libc.iconv_open(to_code.encode(), from_code.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value):
            sys.exit("gen_pinyin: iconv has no conversion %s to %s" % (from_code, to_code))

    def __call__(self, data):
        libc.iconv(self.cd, None, None, None, None)  # back to the initial state
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(16)
        inp = ctypes.c_char_p(ctypes.addressof(inbuf))
        outp = ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft = ctypes.c_size_t(len(data))
        outleft = ctypes.c_size_t(16)
        r = libc.iconv(self.cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
        if r == ctypes.c_size_t(-1).value or inleft.value:
            return None
        return outbuf.raw[:16 - outleft.value]


def unihan(folder, name):
    """{code point: {field: value}} of one Unihan file."""
    table = {}
    path = os.path.join(folder, name + ".txt.bz2")
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if not line.startswith("U+"):
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            table.setdefault(int(code[2:], 16), {})[field] = value
    return table


def initial(syllable):
    for c in unicodedata.normalize("NFD", syllable):
        if "a" <= c.lower() <= "z":
            return c.upper()
    return None


def readings(fields):
    """The syllables of a character, the most common first."""
    out = []
    for field in ("kMandarin", "kXHC1983", "kTGHZ2013", "kHanyuPinlu"):
        for item in fields.get(field, "").split():
            syllable = item.split(":")[-1].split("(")[0]
            for s in syllable.split(","):
                if s and s not in out:
                    out.append(s)
    return out


def letters(fields):
    """One letter per distinct initial, the most common reading last."""
    found = []
    for s in readings(fields):
        i = initial(s)
        if i and i not in found:
            found.append(i)
    return found[1:] + found[:1]


def main():
    src, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    read = unihan(src, "Unihan_Readings")
    variants = unihan(src, "Unihan_Variants")

    from_gbk = Iconv("UTF-32LE", "GBK")
    from_gb2312 = Iconv("UTF-32LE", "GB2312")
    from_big5 = Iconv("UTF-32LE", "BIG5")
    to_gb2312 = Iconv("GB2312", "UTF-32LE")
    to_big5 = Iconv("BIG5", "UTF-32LE")

    def code_point(decoder, lead, trail):
        u = decoder(bytes([lead, trail]))
        return int.from_bytes(u, "little") if u and len(u) == 4 else None

    def encode(encoder, cp):
        b = encoder(cp.to_bytes(4, "little"))
        return b if b and len(b) == 2 else None

    def variant_list(cp, field):
        return [int(v[2:].split("<")[0], 16) for v in variants.get(cp, {}).get(field, "").split()]

    # Polyphonic characters of the GBK double-byte range.
    lines = []
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail == 0x7F:
                continue
            cp = code_point(from_gbk, lead, trail)
            if cp is None or cp not in read:
                continue
            found = letters(read[cp])
            if len(found) > 1:
                lines.append(bytes([lead, trail]) + "".join(found).encode("ascii") + b"\n")
    with open(os.path.join(out, "MultiPy.cfg"), "wb") as f:
        f.writelines(lines)

    # Initials of the second GB2312 block.
    second = bytearray()
    for lead in range(0xD8, 0xF8):
        for trail in range(0xA1, 0xFF):
            cp = code_point(from_gb2312, lead, trail)
            found = readings(read.get(cp, {})) if cp is not None else []
            i = initial(found[0]) if found else None
            second.append(ord(i) if i else 0)
    with open(os.path.join(out, "binary1.bin"), "wb") as f:
        f.write(second)

    gb_unknown = bytes([0xA3, 0xBF])    # full-width "?" in GB2312
    big5_unknown = bytes([0xA1, 0x48])  # full-width "?" in Big5

    big_gb = bytearray()
    for lead in range(0xA1, 0xFF):
        for trail in range(0x40, 0xFF):
            cp = code_point(from_big5, lead, trail)
            gb = None
            if cp is not None:
                for candidate in variant_list(cp, "kSimplifiedVariant") + [cp]:
                    gb = encode(to_gb2312, candidate)
                    if gb:
                        break
            big_gb += gb or gb_unknown
    with open(os.path.join(out, "BIGGB.TAB"), "wb") as f:
        f.write(big_gb)

    gb_big = bytearray()
    for lead in list(range(0xA1, 0xAA)) + list(range(0xB0, 0xF8)):
        for trail in range(0xA1, 0xFF):
            cp = code_point(from_gb2312, lead, trail)
            big = None
            if cp is not None:
                for candidate in variant_list(cp, "kTraditionalVariant") + [cp]:
                    big = encode(to_big5, candidate)
                    if big:
                        break
            gb_big += big or big5_unknown
    with open(os.path.join(out, "GBBIG.TAB"), "wb") as f:
        f.write(gb_big)


if __name__ == "__main__":
    main()
