"""The Debian package as a user gets it: made with cpack from a built tree, checked with
lintian, unpacked into a temporary root (dpkg-deb -x), and keminta-words from there
reading a deck.

usage: check_package.py BUILD_DIR
Ends with status 77 (skipped) when a tool is missing, except where every test must run
(CI=true or KEMINTA_TESTS_MUST_RUN=1): there that fails."""

import glob
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import zipfile

SKIPPED_STATUS = 77
NOTES = [("cat", "кошка"), ("dog", "<b>собака</b>")]
EXPECTED_LINES = "cat#кошка\ndog#собака\n"


def cannot_run(reason):
    if os.environ.get("CI") == "true" or os.environ.get("KEMINTA_TESTS_MUST_RUN") == "1":
        sys.exit("cannot run here, and every test must: " + reason)
    print("skipped: " + reason)
    sys.exit(SKIPPED_STATUS)


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit("%s failed with status %d:\n%s%s" % (" ".join(command), result.returncode,
                                                      result.stdout, result.stderr))
    return result.stdout


def make_deck(path):
    """A legacy package: a collection.anki2 database with the notes table, and no media."""
    database = path + ".anki2"
    with sqlite3.connect(database) as db:
        db.execute("CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null, "
                   "mod integer not null, usn integer not null, tags text not null, flds text not null, "
                   "sfld integer not null, csum integer not null, flags integer not null, data text not null)")
        db.executemany("INSERT INTO notes VALUES (?, ?, 1, 0, -1, '', ?, ?, 0, 0, '')",
                       [(i + 1, "g%d" % i, "\x1f".join(fields), fields[0]) for i, fields in enumerate(NOTES)])
    db.close()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        package.write(database, "collection.anki2")
        package.writestr("media", "{}")


def main():
    build_dir = os.path.abspath(sys.argv[1])
    missing = [tool for tool in ("cpack", "lintian", "dpkg-deb") if shutil.which(tool) is None]
    if missing:
        cannot_run("the package check needs " + ", ".join(missing))
    with tempfile.TemporaryDirectory() as work:
        run(["cpack", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", work], cwd=work)
        packages = glob.glob(os.path.join(work, "*.deb"))
        if len(packages) != 1:
            sys.exit("cpack made %s, not one .deb" % packages)
        deb = packages[0]

        # Errors and warnings alike fail.
        lintian = subprocess.run(["lintian", "--fail-on", "error,warning", deb],
                                 capture_output=True, text=True)
        print(lintian.stdout + lintian.stderr)
        if lintian.returncode != 0:
            sys.exit("lintian finds fault with the package")

        # Without Qt's X11 platform plugin the program cannot open a window.
        depends = [d.strip().split()[0] for d in run(["dpkg-deb", "-f", deb, "Depends"]).split(",")]
        if "qt6-qpa-plugins" not in depends:
            sys.exit("the package does not depend on qt6-qpa-plugins: %s" % depends)

        root = os.path.join(work, "root")
        run(["dpkg-deb", "-x", deb, root])
        deck = os.path.join(work, "deck.apkg")
        make_deck(deck)
        shown = run([os.path.join(root, "usr", "bin", "keminta-words"), "show", deck])
        if shown != EXPECTED_LINES:
            sys.exit("keminta-words from the package showed %r, not %r" % (shown, EXPECTED_LINES))
    print("the package passes lintian and its keminta-words reads a deck")


if __name__ == "__main__":
    main()
