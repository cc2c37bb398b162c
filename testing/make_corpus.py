#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/<target>/ from the tables below.

Each seed is laid out the way its target reads its input (see the comment at the top
of each fuzz_*.cpp). Rerun after changing a table; the files are checked in.
"""
import hashlib
import os
import struct
import sys

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "fuzz")
SEPS = {".": 0, ",": 1, "\u066b": 2, "\u00b7": 3}

NUMBER_TEXTS = [
    # The grammar's own examples.
    "12", " -3.5 ", "+.5", "5.", "1e3", "1.5E-2", "007", "1e+0004",
    "", "   ", ".", "-", "1 2", "1,5", "1.2.3", "1e", "1e+", "e5", "0x10", "inf", "nan",
    "1_000", "\t1", "\uff11",
    # Rounding of the four-decimal text.
    "0.000049999999999999999998", "123456789012.34567", "-0.00004", "-0", "-0.0",
    "0.00005", "-0.00005", "0.000149999", "9999999999.99995", "99999999999.99995",
    "999999999999999.5", "1234567890123456", "1e15", "1e16", "123456789012345678",
    "1E20", "-1.5e300", "2.5", "0.00015", "1.00005",
    # The edges of the extended range.
    "1.18973149535723176502e4932", "1.18973149535723176503e4932", "1.2e4932", "1e4933",
    "3.6451995318824746025e-4951", "1e-4951", "1e-5000", "-1e-4950", "1e99999999999",
    "0e99999999999", "0.0000000000000000000000000000001e31",
    # Long mantissas: past the 19 digits kept exactly.
    "12345678901234567890123", "1.00000000000000000000000001",
    "0.1000000000000000055511151231257827021181583404541015625",
    "9007199254740993", "18446744073709551615", "18446744073709551616",
    "1" + "0" * 40 + "e-40", "0." + "0" * 30 + "1", "4" * 200,
    # Separators and blanks.
    " 1.5", "1.5 ", "  +1.5e+3  ", "1 e3", "1e 3", "+ 1", "--1", "+-1", ". 5", "1..5",
    "\u00a01", "1\u00a0",
    # A NUL inside the text: the message must still quote all of it.
    "\x00-0", "1\x005",
]

# Text (bytes, so that half a separator can be written) and the separator to use.
SEP_TEXTS = [
    (b"1,5", ","), (b"1.5", ","), ("1\u066b5".encode(), "\u066b"), (b"1\xd9", "\u066b"),
    (b"1\xd95", "\u066b"), ("\u066b5".encode(), "\u066b"), ("1\u00b75".encode(), "\u00b7"),
    ("1\u00b7\u00b75".encode(), "\u00b7"), ("\u066b".encode(), "\u066b"),
    ("1e5\u066b".encode(), "\u066b"),
]


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def numtext():
    for text in NUMBER_TEXTS:
        for sep in (".", ","):
            b = text.encode("utf-8")
            write("numtext", hashlib.sha1(bytes([SEPS[sep]]) + b).hexdigest()[:16],
                  bytes([SEPS[sep]]) + b)
    for text, sep in SEP_TEXTS:
        b = bytes([SEPS[sep]]) + text
        write("numtext", hashlib.sha1(b).hexdigest()[:16], b)


def ref(lat=0.0, lon=0.0):
    return struct.pack("<dd", lat, lon)


NAN_REF = b"\xff" * 16

# (style DD MM SS?, separator, reference bytes, 8 fields)
POSITIONS = [
    (True, ".", ref(), ["51", "28", "40", "0", "0", "5.31", "N", "W"]),
    (False, ".", ref(), ["33", "56.32", "", "151", "10.62", "", "S", "E"]),
    (False, ".", ref(), ["0", "45.6789", "", "0", "0", "", "N", "E"]),
    (True, ".", ref(), ["12", "34", "56.78", "98", "76", "54.32", "N", "E"]),
    (True, ".", ref(), ["-10", "30", "0", "0", "0", "0", "N", "E"]),
    (True, ".", ref(), ["0", "0", "0", "0", "0", "0", "N", "W"]),
    (True, ".", ref(), ["0", "0", "0", "180", "0", "0", "N", "W"]),
    (True, ".", ref(), ["0", "0", "0", "0", "0", "0", "S", "E"]),
    (False, ".", ref(1, 2), ["10", "0", "", "10", "0", "", " ", "w"]),
    (False, ".", ref(), ["1", "2", "x", "3", "4", "y", "N", ""]),
    (True, ".", NAN_REF, ["", "0", "0", "0", "0", "0", "N", "E"]),
    (True, ".", NAN_REF, ["ab", "0", "cd", "0", "0", "0", "N", "E"]),
    (False, ".", ref(5, 6), ["1,5", "0", "", "0", "0", "", "N", "E"]),
    (False, ",", ref(5, 6), ["1,5", "0", "", "0", "0", "", "N", "E"]),
    (False, "\u066b", ref(), ["1\u066b5", "2\u066b25", "", "3", "4\u066b5", "", "N", "W"]),
    (True, ".", ref(7, 8), ["1e39", "zz", "0", "0", "0", "0", "N", "E"]),
    (True, ".", ref(), ["3.40282356e38", "-3.40282356e38", "3.4e38", "0", "0", "0", "N", "W"]),
    (True, ".", ref(), ["3.4028236e38", "0", "0", "0", "0", "0", "N", "E"]),
    (True, ".", ref(), ["1e-50", "-1e-4000", "1e-45", "0", "0", "0", "S", "W"]),
    (False, ".", ref(), ["0", "21600", "", "-360", "0", "", "N", "E"]),
]

# (unit 0-3, separator, raw reference?, reference bytes, distance, bearing, hemisphere)
NONE, FEET, METRES, NM = 0, 1, 2, 3
LONDON = (51 + 28 / 60 + 40 / 3600, 360 - 5.31 / 3600)
SYDNEY = (33 + 56.32 / 60, 151 + 10.62 / 60)
OFFSETS = [
    (NM, ".", True, ref(*LONDON), "1", "90", "N"),
    (FEET, ".", True, ref(*LONDON), "10000", "45", "N"),
    (FEET, ".", True, ref(*LONDON), "10000", "45", "S"),
    (METRES, ".", True, ref(*SYDNEY), "5000", "0", "S"),
    (NM, ".", True, ref(*SYDNEY), "3", "200", "S"),
    (NM, ".", True, ref(), "0", "0", "N"),
    (NM, ".", True, ref(), "1", "180", "N"),
    (NM, ".", True, ref(), "1", "90", "N"),
    (NM, ".", True, ref(0, 360), "0", "0", "N"),
    (NM, ".", True, ref(0, 179 + 59 / 60), "60", "90", "N"),
    (NM, ".", True, ref(0.01, 0), "2", "180", "N"),
    (NM, ".", True, ref(), "abc", "xyz", "N"),
    (NM, ".", True, ref(), "1", "xyz", "N"),
    (NONE, ".", True, ref(), "1", "90", "N"),
    (NONE, ".", True, ref(), "x", "90", "N"),
    (NM, ".", True, ref(), "1e309", "x", "N"),
    (NM, ".", True, ref(), "1e308", "45", "N"),
    (FEET, ".", True, ref(1e300, 1e300), "1e10", "45", "N"),
    (NM, ".", True, ref(2.2e9, 0), "1", "0", "N"),
    (NM, ".", True, ref(0, -2.2e9), "1", "90", "N"),
    (NM, ".", True, ref(89.9999, 10), "6", "90", "N"),
    (NM, ".", True, ref(90, 10), "0", "90", "N"),
    (NM, ".", True, ref(-45, 400), "100", "-30", ""),
    (METRES, ",", True, ref(10, 20), "1,5e3", "1e300", "S"),
    (METRES, ",", True, ref(10, 20), "1,5e3", "1e30 ", "S"),
    (NM, "\u066b", False, struct.pack("<hH", 70 * 364, 180 * 182) + bytes(12), "599\u066b9", "45", "S"),
    (NM, ".", False, struct.pack("<hH", -70 * 364, 0) + bytes(12), "600", "315", "N"),
]


def convert():
    for style, sep, r, fields in POSITIONS:
        control = (1 if style else 0) | (SEPS[sep] << 1)
        data = bytes([control]) + r + "\n".join(fields).encode("utf-8")
        write("convert", hashlib.sha1(data).hexdigest()[:16], data)
        # The same with stale floating-point flags.
        data = bytes([control | 8]) + data[1:]
        write("convert", hashlib.sha1(data).hexdigest()[:16], data)


def offset():
    for unit, sep, raw, r, dist, brg, hem in OFFSETS:
        control = unit | (SEPS[sep] << 2) | (32 if raw else 0)
        data = bytes([control]) + r + "\n".join([dist, brg, hem]).encode("utf-8")
        write("offset", hashlib.sha1(data).hexdigest()[:16], data)
        data = bytes([control | 16]) + data[1:]
        write("offset", hashlib.sha1(data).hexdigest()[:16], data)


# (separator, CSV?, piece-size code 0-7, short line limit?, batch text[, header row
# and, in CSV, ';' between fields?])
CLI_BATCHES = [
    (".", False, 7, False, "convert dms 51 28 40 N 0 0 5.31 W\noffset nm 90 1\noffset ft 45 10000 S\n"),
    (".", False, 0, False, "convert\tdm\t33\t56.32\tS\t151\t10.62\tE\r\noffset\tm\t0\t5000\r\n"),
    (".", False, 3, False, "# comment\n\n   \n\t\noffset nm 180 1\nconvert dm 10 0 \t0 0 E\n"),
    (".", False, 2, False, "convert\tdm\t10\t0\t \t0\t0\t\noffset\tnm\t0\t0\t\n"),
    (".", False, 5, False, "convert dms 51 x 40 N 0 0 5.31 W\noffset nm 90 1\nmove 1\noffset km 1 1\n"
                           "convert\nconvert dd 1\nconvert dms 1 2 3\noffset nm 1\noffset nm 1 2 N 4\n"),
    (".", False, 1, False, "offset m 0 1e309\nconvert dms 1e39 0 0 N 0 0 0 E\nconvert dm 3e9 0 N 0 0 E\n"
                           "offset nm 90 1\x005\n\udcff\udcfe\n"),
    (",", False, 4, False, "convert dm 33 56,32 S 151 10,62 E\noffset nm 200 3\nconvert dm 1.5 0 N 0 0 E\n"),
    (",", True, 6, False, 'convert,dm,33,"56,32",S,151,"10,62",E\noffset,m,0,5000\noffset,nm,90,"1,5,"\n'),
    (".", True, 7, False, 'convert,dms,51,28,40,N,0,0,5.31,W\r\noffset,nm,90,"x""y"\n"offset",nm,1,1,""\n'
                          'offset,nm,"90\noffset,nm,"9"0,1\noffset,nm,9"0,1\n# a, comment\n'),
    ("\u066b", False, 7, False, "convert dm 1\u066b5 2\u066b25 N 3 4\u066b5 W\noffset nm 45 2\u066b5\n"),
    ("\u00b7", True, 2, False, "convert,dm,1\u00b75,0,N,0,0,E\noffset,ft,10,5\u00b7\n"),
    (".", False, 1, True, "offset nm 90 1\n" + "1" * 100 + "\noffset nm 90 1\n" + " " * 70 + "\n" + "x" * 65),
    (".", False, 7, True, "offset nm 90 " + "0" * 60 + "1\nconvert dm 1 0 N 0 0 E"),
    # Labels, a byte-order mark, CRLF, padding, header rows, ';', offsets after a failed
    # conversion, control characters in error texts.
    (".", False, 0, False, "\ufeffconvert dms 51 28 40 N 0 0 5.31 W #EGLL\r\noffset ft 45 10000 # mast one\r\n"
                           "offset nm 90 1 S\t#x\n"),
    (".", True, 0, False, '\ufeffconvert,dm,33,56.32,S,151,10.62,E,,,\r\noffset,m,0,5000,,\r\n'
                          'offset,m,0,5000,"",#lamp,,\r\n,,,\r\n'),
    (",", True, 0, False, 'Command;Style;a;b\r\nconvert;dm;33;56,32;S;151;10,62;E;#YSSY\r\n'
                          'offset;m;0;5000;;;#tower\r\nconvert;dm;1;x;N;2;0;E;#bad\r\noffset;nm;1;1;#after\r\n'
                          'convert;dm;1;0;N;2;0;E\r\noffset;nm;1;1\r\n', True),
    (".", False, 0, False, "header\nconvert dm 1 0 N 2 0 E #a\noffset nm 0 1 #b\n", True),
    (".", False, 0, False, "convert dm 1 \x1b[31m N 2 0 E\noffset nm 0 1\noffset nm 1\x7f 1 #\x07bell\n"
                           "convert dm 1 0 N 2 0 E\noffset nm 3e12 1\noffset m 1,5 2\n"),
    # Positions as people write them.
    (".", False, 3, False, "convert pos 51\u00b028'40\"N 0\u00b00'5.31\"W #EGLL\noffset nm 90 1\n"
                           "convert\tpos\tN51\u00b028.6667'\tW000\u00b000.0885'\n"
                           "convert pos 51.4778, -0.0015\nconvert pos 91\u00b00'N 0\u00b00'E\noffset nm 0 1\n"
                           "convert pos\nconvert pos #x\n"),
    (",", True, 7, False, 'convert,pos,"51,4778 -0,0015",,#a\nconvert,pos,51\u00b028\u203240\u2033N 0\u00b00\u20325,31\u2033W\n'
                          'convert,pos,51.4778,-0.0015\noffset,m,0,100\n'),
    # Labels that would break a JSON string or an XML element, across the 180th
    # meridian, and positions, for the GeoJSON and KML of the same input.
    (".", False, 7, False, 'convert dm 17 45.5 S 179 59.9 E #"},{"crs":1 </name>&amp; <![CDATA[\n'
                           'offset nm 90 0.5 #\\u0000 \x01\x1f\x7f \udcff\udcc3( \xc2\x85 \ufffe end\n'
                           'offset\tm\t0\tx\t#fail <b>&\r\n'
                           'degrees 324000 648000.0001 #pole\ndegrees -0 1296000\n'),
]


def cli():
    for sep, csv, piece, short, text, *header in CLI_BATCHES:
        control = SEPS[sep] | (4 if csv else 0) | (piece << 3) | (64 if short else 0) | (128 if header else 0)
        data = bytes([control]) + text.encode("utf-8", "surrogateescape")
        write("cli", hashlib.sha1(data).hexdigest()[:16], data)


# Edge operands of the extended type, as (sign and exponent, significand).
EXTENDED_OPERANDS = [
    (0x0000, 0), (0x8000, 0), (0x0000, 1), (0x8000, (1 << 63) - 1), (0x0001, 1 << 63),
    (0x7ffe, (1 << 64) - 1), (0xfffe, 1 << 63), (0x7fff, 1 << 63), (0xffff, 1 << 63),
    (0x7fff, 3 << 62), (0xffff, 3 << 62), (0x7fff, (1 << 63) | 1), (0x3fff, 1 << 63),
    (0xbfff, (1 << 63) | 1), (0x3ffe, (1 << 64) - 1), (0x3fff, (1 << 63) | (1 << 10)),
    (0x3fff, (1 << 63) | (3 << 10)), (0x3fff, (1 << 63) | (1 << 39)), (0x401e, 1 << 63),
    (0xc01e, (1 << 63) | (1 << 32)), (0x401d, (1 << 64) - 1), (0x43fe, (1 << 64) - 1),
    (0x43fe, ((1 << 64) - (1 << 11)) | (1 << 10)), (0x407e, (1 << 64) - 1), (0x3bcc, 1 << 63),
    (0x3bcc, (1 << 63) | 1), (0x3f69, 1 << 63), (0x4000, 0xc000000000000000),
    (0x3ffd, 0xaaaaaaaaaaaaaaab),
]
EXTENDED_OPS = 13


def extended():
    n = len(EXTENDED_OPERANDS)
    for op in range(EXTENDED_OPS):
        for i in range(n):
            a = EXTENDED_OPERANDS[i]
            b = EXTENDED_OPERANDS[(i * 7 + op + 3) % n]
            data = bytes([op]) + struct.pack("<HQ", *a) + struct.pack("<HQ", *b)
            write("extended", hashlib.sha1(data).hexdigest()[:16], data)


# Pasted texts (as from a clipboard) and the regional separator: the paste reader's
# examples, each spelling, range edge and list separator, and broken UTF-8.
PASTE_TEXTS = [
    ('51°28\'40"N 0°0\'5.31"W', "."), ("51° 28′ 40″ N, 0° 0′ 5.31″ W", ","),
    ('N51°28\'40" W0°0\'5.31"', "."), ("51d28m40sN 0d0m5.31sW", "\u066b"),
    ("51:28:40N 0:0:5.31W", "."), ("51 28 40 N 0 0 5.31 W", "\u00b7"),
    ("51 28.6667 N 0 0.0885 W", ","), ("N51°28.6667' W000°00.0885'", "."),
    ("51.4778°N 0.0015°W", "."), ("0º0'5.31''W 51º28'40''N", ","),
    ('51°28\'40,5"N 0°0\'5,31"W', "."), ("51.4778, -0.0015", "."),
    ("\u221233.8688 151.2093", "\u066b"), ("51,4778 -0,0015", ","),
    ("51°\u00a028′\u00a040″\u00a0N\n0°\u00a00′\u00a05.31″\u00a0W\n", "."),
    ('N51°28\'40", W0°0\'5.31"', "."), ('90°0\'0"N 180°0\'0"E', "."), ("-90.0, -180.0", "."),
    ('90°0\'0.0001"S 0°0\'0"E', "."), ('89°59\'59.9999"S 179°59\'59.9999"E', "."),
    ("51˚28’40”N 0˚0’5.31”W", "."), ("51°28´40´´N 0°0´5.31´´W", "."),
    ("51,4778, -0,0015", "."), ("51.4778,0.0015", "."), ("51.4778 -0.0015 x", "."),
    ("N51 28,5; W0 0,5", "."),
    ("090 1.5nm", "."), ("270° 5000 m", ","), ("45 10000 ft", "."), ("090°T/5 NM", "."),
    ("90 0,125 nm", ","), ("360 1 nm", "."), ("090 1.5 metre\u017f", "."), ("090 10,000 ft", "."),
    ("090 1.5 NMI", "."), ("90 ° T , 1.5 Feet", "\u00b7"), ("090\u30001.5\u2009meters", "."),
    ("51 28 40 N\udcff0 0 5.31 W", "."), ("51 28 40 N\udced\udca0\udc800 0 5.31 W", "."),
]


def paste():
    for text, sep in PASTE_TEXTS:
        data = bytes([SEPS[sep]]) + text.encode("utf-8", "surrogateescape")
        write("paste", hashlib.sha1(data).hexdigest()[:16], data)


if __name__ == "__main__":
    numtext()
    convert()
    offset()
    cli()
    extended()
    paste()
    sys.exit(0)
