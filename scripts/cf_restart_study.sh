#!/bin/sh
# The data behind the restart rule: charge flipping of a structure as the
# importer sets it up, but one attempt without restarts up to a cycle
# limit, at several seeds; each seed's console is kept in DIR/<seed>.con,
# and scripts/cf_restart_model.py then gives the expected cycles to a
# solution for restarts after K cycles.
# Usage: cf_restart_study.sh BUILD_DIR HKL CIF DIR [limit]
# SEEDS="1 2 ..." runs other seeds (default 1..6).
set -e
build=$(realpath "$1"); hkl=$(realpath "$2"); cif=$(realpath "$3"); out=$4; limit=${5:-4000}
here=$(dirname "$(realpath "$0")")
mkdir -p "$out"; out=$(realpath "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for seed in ${SEEDS:-1 2 3 4 5 6}; do
  rm -f s.*
  "$build/quilmo-import" cf --hkl "$hkl" --cell-from "$cif" -o s --seed "$seed" > /dev/null
  sed -i '/^cfrestart/d' s.Quilmo
  "$build/quilmo" s "$limit" > "$out/$seed.con" 2>&1 || true
done
grep -h '^reflections\|^# reflections' s.Quilmo | head -1 > "$out/size.txt" || true
grep -c '' s.Quilmo >> "$out/size.txt"
/usr/bin/python3 "$here/cf_restart_model.py" "$out"
