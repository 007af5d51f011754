# Checks the achievements client's key table: each hash the program knows
# a key by must be the djb2 hash of that key's text, computed here.
import pathlib
import sys

EXPECTED = ["ID", "MemAddr", "Title", "Description", "Points", "Author", "Modified", "Created", "BadgeName",
            "Flags", "Achievements", "Leaderboards", "Mem", "Format", "ConsoleID", "GameID", "Error", "Token"]


def djb2(text):
    h = 5381
    for byte in text.encode("utf-8"):
        h = (h * 33 + byte) & 0xFFFFFFFF
    return h


table = pathlib.Path(sys.argv[1]) / "keys.txt"
if not table.exists():
    sys.exit(f"{table} is missing: the key table test did not run")
rows = [line.split() for line in table.read_text().splitlines() if line.strip()]
keys = [key for key, _ in rows]
if keys != EXPECTED:
    sys.exit(f"the table names {keys}, not the {len(EXPECTED)} keys of the patch and the answers")
failed = 0
for key, written in rows:
    if int(written, 16) != djb2(key):
        print(f"{key}: the program has {written}, djb2 gives {djb2(key):08x}")
        failed += 1
print(f"{len(rows)} key hashes checked, {failed} wrong")
sys.exit(1 if failed else 0)
