#!/usr/bin/env bash
# Judges the stage texts that slang_stages.write cut from the slang
# fixtures with Debian's GLSL compiler: the good pass compiles to SPIR-V
# in both stages, and the error placed in an included file is reported
# under that file's name and line, through the line markers.
set -euo pipefail
dir=$1
validator=$(command -v glslangValidator) || { echo "FAILED: glslangValidator missing (glslang-tools)"; exit 1; }
status=0
for stage in vert frag; do
  if ! "$validator" -V -S "$stage" "$dir/main.$stage" -o "$dir/main.$stage.spv"; then
    echo "FAILED: main.$stage does not compile"
    status=1
  fi
done
if out=$("$validator" -V -S frag "$dir/broken.frag" -o "$dir/broken.frag.spv" 2>&1); then
  echo "FAILED: broken.frag compiled"
  status=1
fi
echo "$out"
if ! grep -q "ERROR: broken.inc:3: 'undeclared_colour' : undeclared identifier" <<<"$out"; then
  echo "FAILED: the error does not name broken.inc, line 3"
  status=1
fi
exit $status
