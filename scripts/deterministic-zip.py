#!/usr/bin/env python3
"""Writes a zip whose bytes depend only on the files given: entries in the order given,
every date SOURCE_DATE_EPOCH (UTC), fixed permissions, no extra fields.

    deterministic-zip.py OUTPUT.zip FOLDER NAME...   (each NAME a file inside FOLDER)
"""
import os
import sys
import time
import zipfile


def main(argv):
    if len(argv) < 4:
        sys.exit("usage: deterministic-zip.py OUTPUT.zip FOLDER NAME...")
    output, folder, names = argv[1], argv[2], argv[3:]
    # Zip dates have no zone and count from 1980.
    epoch = max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800)
    date_time = time.gmtime(epoch)[:6]
    with zipfile.ZipFile(output, "w") as archive:
        for name in names:
            with open(os.path.join(folder, name), "rb") as source:
                data = source.read()
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = 3  # Unix, so that the permissions below mean what they say
            info.external_attr = 0o100644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=9)


if __name__ == "__main__":
    main(sys.argv)
