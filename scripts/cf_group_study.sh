#!/bin/sh
# Charge flipping on synthetic data of the built-in models of
# scripts/cf_synthetic.py (one per space group the symmetry location must
# handle), as a user runs it: quilmo-import cf with its defaults, then
# quilmo, at seeds 1..3; the atoms of the .res are judged against the model
# (scripts/cf_judge.py).  Prints per run: model, seed, attempts, seconds,
# doubts, atoms found and with the right element.
# Usage: cf_group_study.sh BUILD_DIR [model ...]
set -e
build=$(realpath "$1"); shift
here=$(dirname "$(realpath "$0")")
models=${*:-caf2 bgo urea si3n4_alpha corundum si3n4_beta pyrite}
seeds=${SEEDS:-1 2 3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-12s %-4s %-8s %-7s %-7s %s\n' model seed attempts seconds doubts judged
for m in $models; do
  mkdir -p "$work/$m"; cd "$work/$m"
  /usr/bin/python3 "$here/cf_synthetic.py" "$m" "$m" --dmin "${DMIN:-0.7}" > /dev/null
  for seed in $seeds; do
    rm -f "$m".Quilmo "$m".QL* "$m".res "$m"_model.cif "$m".ccp4
    "$build/quilmo-import" cf --hkl "$m.hkl" --cell-from "$m.cif" -o "$m" --seed "$seed" > /dev/null
    t0=$(date +%s.%N)
    "$build/quilmo" "$m" > con.txt 2>&1
    t1=$(date +%s.%N)
    att=$(/usr/bin/python3 -c "import json; print(json.load(open('$m.QLsum.json'))['charge_flipping']['attempts'])")
    doubts=$(/usr/bin/python3 -c "import json; print(len(json.load(open('$m.QLsum.json'))['doubts']))")
    printf '%-12s %-4s %-8s %-7.2f %-7s %s\n' "$m" "$seed" "$att" "$(echo "$t1 - $t0" | bc)" "$doubts" \
      "$(/usr/bin/python3 "$here/cf_judge.py" "$m.res" "$m.cif")"
  done
done
