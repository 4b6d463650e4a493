#!/usr/bin/env python3
"""Checks the install rules: `cmake --install BUILD --prefix P` and the same
with DESTDIR put the programs, the manual pages, the docs and the examples
(as text and assembled) where they belong, and the installed progsvm runs
an installed example.

Usage: check_install.py BUILD SOURCE [CMAKE]
"""
import glob
import os
import subprocess
import sys
import tempfile


def expected_files(source):
    files = ["bin/progsvm", "bin/progstool", "share/man/man1/progsvm.1", "share/man/man1/progstool.1",
             "share/doc/progsvm/README.md"]
    files += [f"share/doc/progsvm/{os.path.basename(p)}" for p in glob.glob(os.path.join(source, "docs", "*.md"))]
    for example in glob.glob(os.path.join(source, "examples", "*.pasm")):
        name = os.path.basename(example)[: -len(".pasm")]
        files += [f"share/doc/progsvm/examples/{name}.pasm", f"share/doc/progsvm/examples/{name}.dat"]
    return files


def check_tree(root, source, errors):
    for path in expected_files(source):
        full = os.path.join(root, path)
        if not os.path.isfile(full):
            errors.append(f"missing {full}")
        elif path.startswith("bin/") and not os.access(full, os.X_OK):
            errors.append(f"{full} is not executable")


CMAKE = "cmake"


def install(build, prefix, destdir=None):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    return subprocess.run([CMAKE, "--install", build, "--prefix", prefix], env=env, capture_output=True, text=True)


def main():
    global CMAKE
    build, source = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3:
        CMAKE = sys.argv[3]
    errors = []
    with tempfile.TemporaryDirectory(prefix="progsvm-install-") as work:
        prefix = os.path.join(work, "prefix")
        run = install(build, prefix)
        if run.returncode != 0:
            errors.append(f"cmake --install --prefix failed:\n{run.stdout}{run.stderr}")
        check_tree(prefix, source, errors)
        # The installed pages name the docs where this prefix has them.
        for page in ("progsvm.1", "progstool.1"):
            path = os.path.join(prefix, "share", "man", "man1", page)
            if os.path.isfile(path):
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                if f"{prefix}/share/doc/progsvm/" not in text or "/usr/share/doc/progsvm" in text:
                    errors.append(f"{path} does not name the doc folder {prefix}/share/doc/progsvm")

        stage = os.path.join(work, "stage")
        run = install(build, "/usr/local", destdir=stage)
        if run.returncode != 0:
            errors.append(f"cmake --install with DESTDIR failed:\n{run.stdout}{run.stderr}")
        check_tree(os.path.join(stage, "usr", "local"), source, errors)
        strays = [p for p in glob.glob(os.path.join(stage, "*")) if os.path.basename(p) != "usr"]
        if strays:
            errors.append(f"DESTDIR install wrote outside the prefix: {strays}")

        example = os.path.join(prefix, "share", "doc", "progsvm", "examples", "hello.dat")
        if os.path.isfile(example):
            run = subprocess.run([os.path.join(prefix, "bin", "progsvm"), example], cwd=work, capture_output=True,
                                 timeout=60)
            with open(os.path.join(source, "examples", "hello.expect"), "rb") as f:
                expected = f.read()
            if run.returncode != 0 or run.stdout != expected:
                errors.append(f"the installed progsvm on hello.dat: status {run.returncode}, output {run.stdout!r}")
    for e in errors:
        print(e)
    if not errors:
        print(f"install rules: {len(expected_files(source))} files in place, with --prefix and with DESTDIR")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
