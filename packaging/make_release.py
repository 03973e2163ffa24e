#!/usr/bin/env python3
"""Writes the release zip: both plug-in DLLs in folders named for the browser's bitness,
with install and uninstall scripts filled in from the templates beside this file, the
example pages, the install guide and the licence.

The zip is reproducible: entries sorted, one fixed time stamp, fixed permissions, no
extra fields, and Windows line ends for every text file, whatever the checkout has.

  make_release.py --version V --timestamp EPOCH --dll32 F --dll64 F --examples DIR
                  --license F --out ZIP
"""
import argparse
import os
import re
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DLL_NAME = "NPSrvwatch.dll"
DESCRIPTION = "Live game-server panels"
VENDOR = "The Fragscope project"
FIXED_FOLDER = "C:\\Fragscope"
# One registry key per build: both builds read HKEY_CURRENT_USER\Software\MozillaPlugins,
# so the two can be installed side by side.
KEYS = {32: "@fragscope.invalid/Fragscope-32", 64: "@fragscope.invalid/Fragscope-64"}
FOLDERS = {32: "32-bit browser", 64: "64-bit browser"}


def fill(template_name, values):
    with open(os.path.join(HERE, template_name), encoding="utf-8") as f:
        text = f.read()
    for name, value in values.items():
        text = text.replace("@" + name + "@", value)
    if re.search(r"@[A-Z0-9_]+@", text):
        raise SystemExit("make_release.py: %s leaves a marker unfilled" % template_name)
    return text


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("ascii")


def bitness_values(version, bits):
    fixed_dll = FIXED_FOLDER + "\\" + FOLDERS[bits] + "\\" + DLL_NAME
    return {
        "VERSION": version, "BITS": str(bits), "KEY": KEYS[bits], "OTHER_KEY": KEYS[96 - bits],
        "DLL": DLL_NAME, "DESCRIPTION": DESCRIPTION, "VENDOR": VENDOR,
        "FIXED_FOLDER": FIXED_FOLDER, "FIXED_DLL": fixed_dll, "FIXED_DLL_REG": fixed_dll.replace("\\", "\\\\"),
    }


def release_files(args):
    """Every file of the release as (name inside the zip, bytes)."""
    top = "fragscope-%s/" % args.version
    files = []
    for bits, dll in ((32, args.dll32), (64, args.dll64)):
        folder = top + FOLDERS[bits] + "/"
        with open(dll, "rb") as f:
            files.append((folder + DLL_NAME, f.read()))
        values = bitness_values(args.version, bits)
        for name in ("install.cmd", "uninstall.cmd", "install.reg", "uninstall.reg"):
            files.append((folder + name, crlf(fill(name + ".in", values))))
    guide = dict(bitness_values(args.version, 64), KEY_32=KEYS[32], KEY_64=KEYS[64])
    files.append((top + "INSTALL.txt", crlf(fill("INSTALL.txt.in", guide))))
    with open(args.license, encoding="utf-8") as f:
        files.append((top + "LICENSE.txt", crlf(f.read())))
    for name in sorted(os.listdir(args.examples)):
        if name.endswith(".html"):
            with open(os.path.join(args.examples, name), encoding="utf-8") as f:
                files.append((top + "examples/" + name, crlf(f.read())))
    return sorted(files)


def write_zip(path, files, timestamp):
    # Zip times are local times with two-second steps, from 1980 on.
    stamp = time.gmtime(max(timestamp, 315532800))[:6]
    temporary = path + ".part"
    with zipfile.ZipFile(temporary, "w") as z:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that the permissions below are read
            info.external_attr = 0o644 << 16
            z.writestr(info, data, compresslevel=9)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser()
    for name in ("--version", "--dll32", "--dll64", "--examples", "--license", "--out"):
        parser.add_argument(name, required=True)
    parser.add_argument("--timestamp", type=int, required=True)
    args = parser.parse_args()
    write_zip(args.out, release_files(args), args.timestamp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
