#!/usr/bin/env python3
"""Writes the contact-file fixtures with Python's own GBK codec, independently of
the program: 198-byte records, eight fields of a length byte and a fixed area."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CAPACITIES = [20, 20, 20, 20, 20, 20, 50, 20]  # name, 5 numbers, remark, group


def field(text, capacity, tail=b""):
    data = text.encode("gbk")
    assert len(data) <= capacity
    area = data + tail
    area = area[:capacity] + b"\0" * (capacity - len(area[:capacity]))
    return bytes([len(data)]) + area


def record(values, tails=None):
    tails = tails or {}
    out = b"".join(field(v, c, tails.get(i, b"")) for i, (v, c) in enumerate(zip(values, CAPACITIES)))
    assert len(out) == 198
    return out


# A file as another program writes it: GBK text, stale bytes after some texts
# (an earlier, longer value), and a few bytes of a record cut short at the end.
records = [
    record(["王小明", "010-62345678", "", "13912345678", "", "", "大学同学，住在海淀区", "同学"],
           tails={0: "王小明明明".encode("gbk")[6:], 6: b"OLD REMARK TAIL"}),
    record(["李  四", "62345678", "6234 5678", "", "13012345678", "5551234", "", "同事"]),
    record(["赵六", "", "", "", "", "", "备注：无", "同学"], tails={1: b"99999999"}),
]
with open(os.path.join(HERE, "other_program.txl"), "wb") as f:
    f.write(b"".join(records))
    f.write(records[0][:77])  # partial trailing record: never read
