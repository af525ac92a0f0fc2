#!/usr/bin/python3
"""The lunar year words of 1970 to 2099 from the astronomy itself.

New moons and the Sun's apparent longitude come from Debian's python3-ephem
(VSOP87 and the lunar theory of libastro, its own Delta T); the calendar
rules are the ones the official calendar follows since 1929: the day in
UTC+8 holding a new moon begins a month; the month holding the winter
solstice is month 11; when 13 months run from one month 11 to the next, the
first of them holding no principal term (a solar longitude of a multiple of
30 degrees) is the leap month and takes the number of the month before it.

Each year is printed as "YEAR WORD [SHIFTED...]": the 24-bit word of the
year table (bits 23-20 the leap month, 19-7 the month lengths, 6-5 and 4-0
the month and day of the Spring Festival) computed with the event times as
they are, then the words computed with every event moved MARGIN seconds (60)
earlier and later where they differ from it: such a year has a new moon or a
principal term that close to midnight, and its calendar turns on the Delta T
and the ephemeris. With "--near" the script lists the events within MARGIN
of midnight instead.

Usage: lunar_oracle.py [--margin SECONDS] [--near]
"""
import datetime
import math
import sys

import ephem

FIRST, LAST = 1970, 2099
UTC8 = 8 / 24.0


def new_moons(start, end):
    """The new moons from start to end, as ephem dates (UT)."""
    out = []
    d = ephem.next_new_moon(start)
    while d < end:
        out.append(d)
        d = ephem.next_new_moon(d + 1)
    return out


def sun_longitude(date):
    sun = ephem.Sun(date)
    return float(ephem.Ecliptic(ephem.Equatorial(sun.ra, sun.dec, epoch=date), epoch=date).lon)


def longitude_time(target, near):
    """When the Sun's apparent longitude reaches target (radians), near the date."""
    lo, hi = near - 20, near + 20

    def ahead(d):
        diff = sun_longitude(d) - target
        return (diff + math.pi) % (2 * math.pi) - math.pi

    for _ in range(60):
        mid = (lo + hi) / 2
        if ahead(mid) < 0:
            lo = mid
        else:
            hi = mid
    return ephem.Date((lo + hi) / 2)


def principal_terms(start_year, end_year):
    """Every principal term: (ephem date, longitude index 0..11, 9 the winter solstice)."""
    out = []
    for year in range(start_year, end_year + 1):
        for k in range(12):
            # Longitude 30k is reached about 21 March + 30.4 k days.
            guess = ephem.Date(datetime.datetime(year, 3, 21)) + 30.44 * k
            out.append((longitude_time(math.radians(30 * k), guess), k))
    out.sort()
    return out


def day_of(date, shift):
    """The UTC+8 day number of an ephem date moved by shift seconds."""
    return math.floor(float(date) + UTC8 + shift / 86400.0 + 0.5)


def months(moons, terms, shift):
    """Every month: (first day, number, leap)."""
    starts = [day_of(m, shift) for m in moons]
    term_days = [(day_of(t, shift), k) for t, k in terms]
    solstices = [d for d, k in term_days if k == 9]
    principal = set(d for d, _ in term_days)

    def index_holding(day):
        i = max(j for j, s in enumerate(starts) if s <= day)
        return i

    def holds_principal(i):
        return any(starts[i] <= d < starts[i + 1] for d in principal)

    out = []
    elevens = [index_holding(d) for d in solstices]
    for a, b in zip(elevens, elevens[1:]):
        leap = None
        if b - a == 13:
            for i in range(a + 1, b):
                if not holds_principal(i):
                    leap = i
                    break
        number = 11
        for i in range(a, b):
            if i == leap:
                out.append((starts[i], number, True))
                continue
            if i != a:
                number = number % 12 + 1
            out.append((starts[i], number, False))
    return out


def year_words(all_months):
    """Year -> word, for the years whose months are all known."""
    words = {}
    firsts = [i for i, (_, n, leap) in enumerate(all_months) if n == 1 and not leap]
    for i, j in zip(firsts, firsts[1:]):
        start = all_months[i][0]
        spring = ephem.Date(start - 0.5).datetime().date()
        if not FIRST <= spring.year <= LAST:
            continue
        word = 0
        for position, k in enumerate(range(i, j)):
            length = all_months[k + 1][0] - all_months[k][0]
            if length == 30:
                word |= 1 << (19 - position)
            if all_months[k][2]:
                word |= all_months[k][1] << 20
        words[spring.year] = word | (spring.month << 5) | spring.day
    return words


def main():
    margin = 60.0
    args = sys.argv[1:]
    if '--margin' in args:
        margin = float(args[args.index('--margin') + 1])
    moons = new_moons(ephem.Date('1968/10/1'), ephem.Date('2101/4/1'))
    terms = principal_terms(1968, 2100)
    if '--near' in args:
        for d, what in [(m, 'new moon') for m in moons] + [(t, 'term %d' % (30 * k)) for t, k in terms]:
            local = float(d) + UTC8
            seconds = (local + 0.5 - math.floor(local + 0.5)) * 86400
            off = min(seconds, 86400 - seconds)
            if off <= margin and FIRST - 1 <= ephem.Date(local).datetime().year <= LAST + 1:
                stamp = ephem.Date(local).datetime().strftime('%Y-%m-%d %H:%M:%S')
                print('%s %s UTC+8 (%d s from midnight)' % (what, stamp, round(off)))
        return
    exact = year_words(months(moons, terms, 0))
    earlier = year_words(months(moons, terms, -margin))
    later = year_words(months(moons, terms, margin))
    for year in range(FIRST, LAST + 1):
        shifted = sorted(set([earlier[year], later[year]]) - {exact[year]})
        print(' '.join(str(w) for w in [year, exact[year]] + shifted))


if __name__ == '__main__':
    main()
