#!/usr/bin/env python3
"""Writes sample.fcp byte by byte from the project file's layout, independently of the
program's writer, so the reader is checked against the layout itself:

  header: version (length 4, "1.00", zeros to 12 bytes), page width and height in pixels
  (int32), page width and height in inches (double), metric (1 byte), page size index
  (1 byte), 1023 reserved bytes; then the field count (int32) and the records.
  record: tag (0 text, 1 image), left/top/width/height in inches (4 doubles);
  text: font (charset u8, colour u32, height i32, name as length byte + 255 bytes,
  pitch u8, size i32, bold/italic/underline/strike-out u8), text length + 1 (i32),
  text bytes and a 0 when the length is above 1;
  image: empty flag (1 = none), else the BMP size (u32) and a Windows BMP file.
"""
import struct
import sys

def font(name, height, size, bold=0, italic=0, underline=0, strike=0, charset=134, colour=0x80000008, pitch=0):
    raw = name.encode("gbk")
    return (struct.pack("<BIi", charset, colour, height) + bytes([len(raw)]) + raw + bytes(255 - len(raw))
            + struct.pack("<Bi", pitch, size) + bytes([bold, italic, underline, strike]))

def bmp_2x2():
    # 24-bit, bottom-up rows padded to 4 bytes: bottom row red, white; top row black, blue.
    rows = bytes([0, 0, 255, 255, 255, 255, 0, 0]) + bytes([0, 0, 0, 255, 0, 0, 0, 0])
    info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    header = b"BM" + struct.pack("<IHHI", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return header + info + rows

def text_field(geometry, fnt, text):
    raw = text.encode("gbk")
    body = bytes([0]) + struct.pack("<4d", *geometry) + fnt + struct.pack("<i", len(raw) + 1)
    if raw:
        body += raw + b"\0"
    return body

def image_field(geometry, picture):
    body = bytes([1]) + struct.pack("<4d", *geometry)
    if picture is None:
        return body + bytes([1])
    return body + bytes([0]) + struct.pack("<I", len(picture)) + picture

reserved = bytearray(1023)
reserved[0] = 0x5A
reserved[1022] = 0xA5
out = bytearray()
out += bytes([4]) + b"1.00" + bytes(7)
out += struct.pack("<ii2d", 600, 776, 8.5, 11.0)
out += bytes([1, 2]) + reserved
assert len(out) == 1061
records = [
    # 600 / 8.5 pixels per inch across, 776 / 11 down: 1.7 in = 120 px, 0.5 in = 35.27 px
    text_field((1.7, 0.5, 200 / (600 / 8.5), 30 / (776 / 11)),
               font("黑体", -20, 15, bold=1, underline=1), "传真 $D\r\n第二行"),
    image_field((1.0, 2.0, 0.5, 0.25), bmp_2x2()),
    bytes([7]),  # a tag no program writes: nothing is made, nothing more is read
    text_field((0.0, 0.0, 1.0, 0.2), font("Arial", -13, 10, italic=1, strike=1), ""),
    image_field((2.0, 3.0, 1.0, 1.0), None),
]
out += struct.pack("<i", len(records))
for r in records:
    out += r
sys.stdout.buffer.write(out)
