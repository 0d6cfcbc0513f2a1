#!/usr/bin/env python3
"""pe-version.py EXE [KEY]: the string KEY (default ProductVersion) of the
version resource of a Windows program, read straight from its file: the
resource directory of the PE image, its RT_VERSION entry, and in it the
StringFileInfo table."""
import struct
import sys

RT_VERSION = 16


def sections(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    count, optional_size = struct.unpack_from("<2xH12xH", image, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resource_rva = struct.unpack_from("<I", image, directories + 2 * 8)[0]
    table = optional + optional_size
    found = []
    for i in range(count):
        size, rva, _raw_size, raw = struct.unpack_from("<4I", image, table + 40 * i + 8)
        found.append((rva, max(size, _raw_size), raw))
    return resource_rva, found


def to_offset(rva, found):
    for start, size, raw in found:
        if start <= rva < start + size:
            return rva - start + raw
    raise ValueError("address outside every section")


def first_data_entry(image, base, directory, wanted_id=None):
    """The first entry (with wanted_id at the top level) down to its data."""
    named, ids = struct.unpack_from("<12xHH", image, base + directory)
    for i in range(named + ids):
        ident, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * i)
        if wanted_id is not None and ident != wanted_id:
            continue
        if target & 0x80000000:
            return first_data_entry(image, base, target & 0x7FFFFFFF)
        return target
    raise ValueError("no version resource")


def version_block(image):
    resource_rva, found = sections(image)
    base = to_offset(resource_rva, found)
    leaf = first_data_entry(image, base, 0, RT_VERSION)
    data_rva, size = struct.unpack_from("<II", image, base + leaf)
    start = to_offset(data_rva, found)
    return image[start:start + size]


def align(offset):
    return (offset + 3) & ~3


def walk(block, offset, end, strings):
    """Every String of the VS_VERSIONINFO tree into strings."""
    while offset < end:
        length, value_length, kind = struct.unpack_from("<3H", block, offset)
        if length == 0:
            break
        key_end = offset + 6
        while block[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = block[offset + 6:key_end].decode("utf-16-le")
        value_start = align(key_end + 2)
        if kind == 1 and value_length:
            text = block[value_start:value_start + 2 * value_length].decode("utf-16-le")
            strings[key] = text.rstrip("\0")
            children = align(value_start + 2 * value_length)
        else:
            children = align(value_start + value_length)
        walk(block, children, offset + length, strings)
        offset = align(offset + length)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    key = sys.argv[2] if len(sys.argv) == 3 else "ProductVersion"
    with open(sys.argv[1], "rb") as program:
        block = version_block(program.read())
    strings = {}
    walk(block, 0, len(block), strings)
    if key not in strings:
        sys.exit(f"{sys.argv[1]}: no {key} in its version resource")
    print(strings[key])


if __name__ == "__main__":
    main()
