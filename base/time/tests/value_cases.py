#!/usr/bin/python3
"""Prints random cases with results computed independently of the C++ code.

  value_cases.py time SEED COUNT     instants from 1900 to 2099 through datetime
  value_cases.py decimal SEED COUNT  fixed-point arithmetic through decimal

One case a line, fields separated by single tabs; see python_agreement_test.cpp.
"""
import datetime
import decimal
import random
import sys

D = decimal.Decimal
decimal.getcontext().prec = 200

START = datetime.datetime(1900, 1, 1)
END = datetime.datetime(2100, 1, 1)


def digits20(dt):
    return dt.strftime("%Y%m%d%H%M%S") + "%06d" % dt.microsecond


def time_cases(rng, count):
    span_us = (datetime.datetime(2099, 12, 31, 23, 59, 59, 999999) - START) // datetime.timedelta(microseconds=1)
    for _ in range(count):
        dt = START + datetime.timedelta(microseconds=rng.randrange(span_us + 1))
        seconds = (dt.replace(microsecond=0) - START) // datetime.timedelta(seconds=1)
        weekday = (dt.weekday() + 1) % 7  # Sunday is 0
        unix = seconds - 2208988800
        unix32 = (unix + 2**31) % 2**32 - 2**31  # a 32-bit time_t
        text = dt.strftime("%Y-%m-%d %H:%M:%S") + " %06d" % dt.microsecond
        half = "%02d" % (dt.hour % 12) + dt.strftime("%M") + ("AM" if dt.hour < 12 else "PM")
        print("T", digits20(dt), seconds, dt.microsecond // 1000, dt.microsecond % 1000,
              weekday, unix32, text, dt.strftime("%y%m%d"), half, sep="\t")

        # A shift by a duration, and reading local text with a zone offset.
        delta_us = rng.randrange(-10**15, 10**15)
        try:
            shifted = dt + datetime.timedelta(microseconds=delta_us)
            result = digits20(shifted) if START <= shifted <= END else "invalid"
        except OverflowError:
            result = "invalid"
        offset = rng.randrange(-720, 841)
        utc = dt - datetime.timedelta(minutes=offset)
        utc_text = digits20(utc) if START <= utc <= END else "invalid"
        print("S", digits20(dt), delta_us, result, offset, utc_text, sep="\t")


def text_of(base, precision):
    """The printed form of a fixed-point value, through decimal."""
    value = D(base).scaleb(-precision)
    if value == 0:
        value = abs(value)
    return "{:.{}f}".format(value, precision)


def random_operand(rng, max_precision):
    precision = rng.randrange(0, max_precision + 1)
    magnitude = rng.randrange(0, 10 ** rng.randrange(1, 8))
    sign = -1 if rng.random() < 0.4 else 1
    return sign * magnitude, precision


def double_power(n):
    p = 1.0
    for _ in range(n):
        p *= 10.0
    return p


def decimal_cases(rng, count):
    for kind, limit, read_limit in (("p", 9, 255), ("v", 7, 7)):
        for _ in range(count):
            (a, pa), (b, pb) = random_operand(rng, limit), random_operand(rng, limit)
            ta, tb = text_of(a, pa), text_of(b, pb)
            P, small = max(pa, pb), min(pa, pb)
            minus = (a < 0) != (b < 0)
            exact_sum = D(ta) + D(tb)
            exact_diff = D(ta) - D(tb)
            # Products and quotients in double, in the order the type computes them,
            # with the exact decimal results beside them.
            mul = int(float(abs(a)) / double_power(small) * float(abs(b)))
            mul_exact = int((D(abs(a)) * D(abs(b))).scaleb(-small))
            if b != 0:
                div = int(float(abs(a)) / float(abs(b)) * double_power(pb + P - pa))
                div_exact = int(D(abs(a)).scaleb(pb + P - pa) / D(abs(b)))
                div_text, div_exact_text = (text_of(-div if minus else div, P),
                                            text_of(-div_exact if minus else div_exact, P))
                if div_exact >= 2**50:  # beyond what a magnitude holds exactly in double
                    div_text = div_exact_text = "-"
            else:
                rescaled = a * 10 ** (P - pa)
                div_text = div_exact_text = text_of(rescaled, P)
            cmp = (D(ta) > D(tb)) - (D(ta) < D(tb))
            print("A", kind, ta, tb,
                  "{:.{}f}".format(exact_sum, P) if exact_sum != 0 else text_of(0, P),
                  "{:.{}f}".format(exact_diff, P) if exact_diff != 0 else text_of(0, P),
                  text_of(-mul if minus else mul, P), text_of(-mul_exact if minus else mul_exact, P),
                  div_text, div_exact_text, cmp, sep="\t")

            # Lowering the precision rounds half away from zero.
            if pa > 0:
                p = rng.randrange(0, pa)
                rounded = D(ta).quantize(D(1).scaleb(-p), rounding=decimal.ROUND_HALF_UP)
                rounded_text = "{:.{}f}".format(rounded, p)
                if rounded == 0:  # a copy clears the sign of a zero
                    rounded_text = rounded_text.lstrip("-")
                print("C", kind, ta, p, rounded_text, sep="\t")

            # Reading text with more decimals than VFloat keeps cuts them.
            extra = rng.randrange(0, 4)
            long_text = ta + ("" if "." in ta or extra == 0 else ".") + "".join(
                str(rng.randrange(10)) for _ in range(extra))
            decimals = len(long_text.split(".")[1]) if "." in long_text else 0
            keep = min(decimals, read_limit)
            cut = D(long_text).quantize(D(1).scaleb(-keep), rounding=decimal.ROUND_DOWN)
            printed = "{:.{}f}".format(cut, keep)
            if cut == 0:
                printed = printed.lstrip("-")
            print("R", kind, long_text, printed, sep="\t")


def main():
    mode, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    if mode == "time":
        time_cases(rng, count)
    else:
        decimal_cases(rng, count)


if __name__ == "__main__":
    main()
