# Checks the writer's documents with a reference parser: each .json file
# must pass "python3 -m json.tool", and where a .txt file stands beside it
# the document's value must equal that UTF-8 text.
import json
import pathlib
import subprocess
import sys

folder = pathlib.Path(sys.argv[1])
files = sorted(folder.rglob("*.json"))
if len(files) < 10:
    sys.exit(f"only {len(files)} documents in {folder}: the writer test did not run")
failed = 0
for path in files:
    run = subprocess.run([sys.executable, "-m", "json.tool", str(path)], capture_output=True)
    if run.returncode != 0:
        print(f"{path.name}: json.tool refused it: {run.stderr.decode(errors='replace').strip()}")
        failed += 1
        continue
    text = path.with_suffix(".txt")
    if text.exists():
        value = json.loads(path.read_bytes().decode("utf-8"))
        expected = text.read_bytes().decode("utf-8")
        if value != expected:
            print(f"{path.name}: read back {value!r}, written from {expected!r}")
            failed += 1
print(f"{len(files)} documents checked, {failed} failed")
sys.exit(1 if failed else 0)
