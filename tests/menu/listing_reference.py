"""Checks the encoded addresses of the menu's folder-index downloads
(written by menu_tests' menu_listing_reference test) against Python's
urllib.parse.quote(path, safe="/") of what follows the host:
listing_reference.py FILE."""
import sys
from urllib.parse import quote

failures = 0
count = 0
with open(sys.argv[1], encoding="utf-8") as lines:
    for line in lines:
        address, encoded = line.rstrip("\n").split("\t")
        scheme, _, rest = address.partition("//")
        host, _, path = rest.partition("/")
        expected = f"{scheme}//{host}/{quote(path, safe='/')}"
        count += 1
        if encoded != expected:
            print(f"{address!r}: {encoded!r}, expected {expected!r}")
            failures += 1
print(f"{count} addresses checked, {failures} failures")
sys.exit(1 if failures or not count else 0)
