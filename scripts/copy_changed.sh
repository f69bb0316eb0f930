#!/usr/bin/env bash
# Makes folder $2 hold exactly the files of folder $1, copying only those whose bytes differ and
# removing those that $1 lacks: a rebuild with the same output leaves every file untouched.
set -euo pipefail
from=$1
to=$2
mkdir -p "$to"
while IFS= read -r -d '' file; do
  if ! cmp -s "$from/$file" "$to/$file"; then
    mkdir -p "$(dirname "$to/$file")"
    cp "$from/$file" "$to/$file"
  fi
done < <(cd "$from" && find . -type f -print0)
while IFS= read -r -d '' file; do
  [ -e "$from/$file" ] || rm -- "$to/$file"
done < <(cd "$to" && find . -type f -print0)
