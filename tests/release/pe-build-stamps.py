#!/usr/bin/env python3
"""Prints what a Windows program records of the time it was built: the PE header's
TimeDateStamp and the size of its debug directory (where a linker puts a CodeView record
with a build id or a time). A reproducible program prints "timestamp 0 debug-directory 0".

    pe-build-stamps.py PROGRAM.exe
"""
import struct
import sys

PE_OFFSET_FIELD = 0x3C
FILE_HEADER_SIZE = 20
DATA_DIRECTORY_OFFSET = {0x10B: 96, 0x20B: 112}  # PE32, PE32+
DEBUG_DIRECTORY = 6


def main(path):
    with open(path, "rb") as program:
        image = program.read()
    (pe,) = struct.unpack_from("<I", image, PE_OFFSET_FIELD)
    if image[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE file")
    (timestamp,) = struct.unpack_from("<I", image, pe + 8)
    optional = pe + 4 + FILE_HEADER_SIZE
    (magic,) = struct.unpack_from("<H", image, optional)
    directory = optional + DATA_DIRECTORY_OFFSET[magic] + DEBUG_DIRECTORY * 8
    _, debug_size = struct.unpack_from("<II", image, directory)
    print(f"timestamp {timestamp} debug-directory {debug_size}")


if __name__ == "__main__":
    main(sys.argv[1])
