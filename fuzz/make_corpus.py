#!/usr/bin/env python3
"""Writes the seed corpus of the engine fuzzer (record format: dive_fuzzer.h).

Run from anywhere: python3 fuzz/make_corpus.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

DEFAULT_PHRASES = [
    "なんで買ったんだろう？", "羨ましい", "欲しいｹﾞｰﾑ無い", "ｵﾓｼﾛｸﾅｲ", "何でこんな事に・・",
    "ドリキャスにしておけばよかった", "ﾁｸｼｮｳ", "買って損したー", "こんなﾊｽﾞじゃなかった",
    "ヌボって言われた",
]


def number(value, field_min):
    """A setting written in decimal: kind 1, v = value - (min - 1)."""
    return bytes([1, value - field_min + 1])


def raw(text):
    return bytes([0, len(text)]) + text


DEFAULT = bytes([6])


def run(width, height, breakage, phrases, t=0, count=0, reset=False, lone_leads=()):
    out = bytes([1 if reset else 0]) + width + height + breakage
    out += bytes([len(phrases), count])
    for i, p in enumerate(phrases):
        n = len(p)
        length = n if n < 64 else 0x40 | (n - 40)
        if i in lone_leads:
            out += bytes([0x80 | length]) + p + bytes([0])  # lead 0x81 appended
        else:
            out += bytes([length]) + p
    return out + struct.pack("<I", t)


def main():
    os.makedirs(CORPUS, exist_ok=True)
    defaults = [p.encode("cp932") for p in DEFAULT_PHRASES]
    seeds = {
        "default-settings": run(DEFAULT, DEFAULT, DEFAULT, defaults, t=1000000000, reset=True),
        "empty-phrase-after-long": run(
            number(100, 30), number(30, 10), number(9, 0), [b"x" * 100, b"\x83\x41" * 40], t=7
        ) + run(number(30, 30), number(10, 10), number(9, 0), [b"", b""], t=7),
        "lone-lead-byte": run(
            number(30, 30), number(10, 10), number(9, 0),
            [b"ab\x81\x5b\xb0", b"\x82\xa0", b"\xb6\xde\xb0\xde", b"\x81"], t=3, lone_leads=(0, 1, 3)
        ),
        # 300 and 257 phrases are refused; 256 empty phrases are the slowest run.
        "many-phrases": run(DEFAULT, DEFAULT, DEFAULT, [b"ab"], count=203)
        + run(DEFAULT, DEFAULT, DEFAULT, [b"\x83\x41\x83\x42"], count=202)
        + run(number(100, 30), number(30, 10), number(9, 0), [], count=201),
        "huge-numbers": run(raw(b" +4294967356x"), raw(b"\t-4294967282"), raw(b"-0"), [b"a"])
        + run(raw(b"99999999999999999999"), DEFAULT, DEFAULT, [b"a"])
        + run(DEFAULT, raw(b"-"), DEFAULT, [b"a"]),
        "shrinking-grid": run(number(100, 30), number(30, 10), number(0, 0), [b"  " * 40] * 15, t=9)
        + run(number(31, 30), number(10, 10), number(5, 0), [b"\x81\x5b" * 5, b"\xb0" * 9] * 4, t=9)
        + run(number(30, 30), number(10, 10), number(9, 0), [b"x" * 31], t=9),
    }
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
