#!/usr/bin/env python3
"""Writes the fixed seed corpus of the wire-format fuzzers, one folder per
target. The seeds are the layouts' own examples and their edges; rerun after
changing this file and commit the result."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def le(*values):
    return b"".join(struct.pack("<i", v) for v in values)


def u32(*values):
    return b"".join(struct.pack("<I", v) for v in values)


seeds = {
    "option_value": {
        "integer_id1_minus1": b"\x01" + le(1, -1),
        "integer_desktop3": b"\x01" + le(1, 3),
        "integer_out_of_16_bits": b"\x01" + le(1, 70000),
        "integer_8_bytes": b"\x01" + le(1) + b"\x03\x00\x00",
        "integer_long": b"\x01" + le(1, 3) + b"tail",
        "string_abc": b"\x02" + le(7) + b"abc\x00",
        "string_last_byte_any": b"\x02" + le(7) + b"abcd",
        "string_empty": b"\x02" + le(7) + b"\x00",
        "string_no_terminator": b"\x02" + le(7),
        "type_3": b"\x03" + le(1, 3),
        "four_bytes": b"\x01\x01\x00\x00",
        "empty": b"",
    },
    # n (int32), a flag byte (odd: small block, allocated), the block size
    # (8 bytes) and the block's bytes.
    "text_answer": {
        "n4": le(4) + b"\x01" + struct.pack("<Q", 1024) + b"abc\x00",
        "n1": le(1) + b"\x01" + struct.pack("<Q", 1024),
        "n0": le(0) + b"\x01" + struct.pack("<Q", 1024),
        "n_negative": le(-3) + b"\x01" + struct.pack("<Q", 1024),
        "n_above_block": le(5000) + b"\x01" + struct.pack("<Q", 1024),
        "n_max_small_block": le(0x7FFFFFFF) + b"\x01" + struct.pack("<Q", 100),
        "empty_block": le(10) + b"\x01" + struct.pack("<Q", 0),
    },
    # wParam, lParam (uint32 each), then a 64-bit value to narrow.
    "switch_halves": {
        "example": u32(0x00010003, 0x00040002) + struct.pack("<q", 3),
        "half_32767": u32(0x7FFF7FFF, 0x7FFF7FFF) + struct.pack("<q", 32767),
        "half_32768": u32(0x00008000, 0) + struct.pack("<q", 32768),
        "half_65535": u32(0, 0xFFFF0000) + struct.pack("<q", -32769),
        "all_ones": u32(0xFFFFFFFF, 0xFFFFFFFF) + struct.pack("<q", -32768),
    },
    # selector byte (0 hotkey, 1 option, 2 menu, 3 wallpaper, 4 desktop name,
    # 5 language file), then the payload.
    "host_parsers": {
        "hotkey_ab": b"\x00" + le(9) + b"ab",
        "hotkey_short": b"\x00" + b"\x09\x00\x00",
        "register_desktop": b"\x01" + b"\x01" + le(1) + b"Desktop",
        "set_integer": b"\x01" + b"\x01" + le(1, -1),
        "set_string_empty": b"\x01" + b"\x02" + le(5),
        "option_short": b"\x01" + b"\x01\x01\x00\x00",
        "menu_x": b"\x02" + le(3, 0) + b"x",
        "wallpaper_ab": b"\x03" + le(2, 1, 5) + "ab".encode("utf-16-le"),
        "wallpaper_odd": b"\x03" + le(2, 1, 5) + b"a\x00b",
        "wallpaper_empty": b"\x03" + le(2, 1, 5),
        "desktop_name_4": b"\x04" + le(4, 1024),
        "language_file": b"\x05" + le(1024, 0),
        "language_short": b"\x05" + le(1024),
    },
    # id, value, style (int32 each), type byte, icon (uint32), text length / 8,
    # text, then the wallpaper path in UTF-16.
    "round_trip": {
        "desktop_option": le(1, 3, 5) + b"\x01" + u32(0) + b"\x01" + b"Desktop\x00" + "C:\\w.bmp".encode("utf-16-le"),
        "negative": le(-1, -2, -3) + b"\x02" + u32(0xFFFFFFFF) + b"\x01" + b"\xff\x00\x80\x01\x02\x03\x04\x05",
        "odd_path": le(0, 0, 0) + b"\x00" + u32(0) + b"\x00" + b"abc",
        "empty": b"",
    },
}

for target, files in seeds.items():
    folder = os.path.join(here, target)
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
