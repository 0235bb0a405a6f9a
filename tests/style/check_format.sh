#!/usr/bin/env bash
# Fails when a C++ file of the tree is not laid out as the root .clang-format
# says, and names the command that lays it out.
# Usage: check_format.sh <source root>
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp')
else
  mapfile -t files < <(find . \( -name 'build*' -o -name .git \) -prune -o \( -name '*.h' -o -name '*.cpp' \) -print)
fi
unformatted=()
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  clang-format --dry-run -Werror "${unformatted[@]}" 2>&1 | head -40
  echo
  echo "${#unformatted[@]} file(s) not clang-formatted. Fix them with (from $PWD):"
  echo "  clang-format -i ${unformatted[*]}"
  exit 1
fi
echo "${#files[@]} files clang-formatted"
