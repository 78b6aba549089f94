#!/usr/bin/python3
"""Measured-like data of a crystal structure for charge-flipping studies:
X-ray intensities of a model (IT92 form factors, isotropic U) to d_min,
with sigma(I) = 0.02 I + 0.3 sqrt(<I>) and noise of that size, written as
TITLE.hkl (HKLF 4) with TITLE.cif (cell, group, formula, the model's atoms,
which the judge scripts/cf_judge.py reads).  Then
    quilmo-import cf --hkl TITLE.hkl --cell-from TITLE.cif -o TITLE --seed S
Usage:
    cf_synthetic.py MODEL TITLE [--dmin D] [--seed N] [--p1] [--supercell a,b,c] [--turn DEG]
MODEL: a CIF with an _atom_site loop (the published model), or the name of a
built-in model below.  --p1 expands the model to P1 (every atom of the
cell); --supercell repeats the P1 cell (implies --p1); --turn DEG turns each
copy of the model's atoms about its centre by a random rotation of up to DEG
degrees (seeded by --seed), so that a supercell is a larger problem without
the pseudo-translation of identical copies."""
import argparse
import math

import gemmi
import numpy as np

# Published-like small structures in the groups the symmetry location must
# handle: cell, group, U (A^2), atoms (element, x, y, z).
BUILT_IN = {
    "caf2": ((5.463, 5.463, 5.463, 90, 90, 90), "F m -3 m", 0.008,
             [("Ca", 0, 0, 0), ("F", 0.25, 0.25, 0.25)]),
    "bgo": ((10.52, 10.52, 10.52, 90, 90, 90), "I -4 3 d", 0.006,
            [("Bi", 0.0876, 0.0876, 0.0876), ("Ge", 0.375, 0, 0.25), ("O", 0.0598, 0.1275, 0.2932)]),
    "urea": ((5.565, 5.565, 4.684, 90, 90, 90), "P -4 21 m", 0.02,
             [("C", 0, 0.5, 0.326), ("O", 0, 0.5, 0.5953), ("N", 0.1459, 0.6459, 0.1766)]),
    "si3n4_alpha": ((7.818, 7.818, 5.591, 90, 90, 120), "P 31 c", 0.004,
                    [("Si", 0.0821, 0.5089, 0.6535), ("Si", 0.2566, 0.1676, 0.451), ("N", 0, 0, 0.4512),
                     ("N", 1 / 3, 2 / 3, 0.6044), ("N", 0.6546, 0.6084, 0.43), ("N", 0.3167, 0.3188, 0.6958)]),
    "corundum": ((4.759, 4.759, 12.991, 90, 90, 120), "R -3 c:H", 0.004,
                 [("Al", 0, 0, 0.35216), ("O", 0.30624, 0, 0.25)]),
    "si3n4_beta": ((7.606, 7.606, 2.909, 90, 90, 120), "P 63/m", 0.004,
                   [("Si", 0.1733, 0.7694, 0.25), ("N", 0.3323, 0.0314, 0.25), ("N", 1 / 3, 2 / 3, 0.25)]),
    "pyrite": ((5.418, 5.418, 5.418, 90, 90, 90), "P a -3", 0.005, [("Fe", 0, 0, 0), ("S", 0.385, 0.385, 0.385)]),
}


def ops_of(sg):
    return [(np.array(o.rot, float) / o.DEN, np.array(o.tran, float) / o.DEN) for o in sg.operations()]


def model(args):
    """Cell, group and atoms (element, frac, U) of the model."""
    if args.model in BUILT_IN:
        cell, name, u, atoms = BUILT_IN[args.model]
        sg = gemmi.find_spacegroup_by_name(name)
        return gemmi.UnitCell(*cell), sg, [(e, np.array([x, y, z]), u) for e, x, y, z in atoms]
    block = next(b for b in gemmi.cif.read(args.model) if b.find_loop("_atom_site_fract_x"))
    s = gemmi.make_small_structure_from_block(block)
    sg = s.find_spacegroup() or gemmi.find_spacegroup_by_name(s.spacegroup_hm)
    atoms = [(site.element.name, np.array(site.fract.tolist()), site.u_iso if site.u_iso > 0 else 0.02)
             for site in s.sites]
    return s.cell, sg, atoms


def expand(cell, sg, atoms, reps, turn=0.0, seed=1):
    """The atoms of the whole cell, repeated reps times, in P1.  With turn,
    each copy of the model's atoms (a molecule, where the model lists one)
    is turned about its centre by a random rotation of that many degrees,
    so that no symmetry and no pseudo-translation is left."""
    rng = np.random.default_rng(seed)
    M = np.array(cell.orthogonalization_matrix.tolist())
    big = gemmi.UnitCell(cell.a * reps[0], cell.b * reps[1], cell.c * reps[2], cell.alpha, cell.beta, cell.gamma)
    F = np.array(big.fractionalization_matrix.tolist())
    out = []
    for r, t in ops_of(sg):
        for i in range(reps[0]):
            for j in range(reps[1]):
                for k in range(reps[2]):
                    xyz = [M @ (r @ x + t + [i, j, k]) for _, x, _ in atoms]
                    centre = np.mean(xyz, axis=0)
                    axis = rng.normal(size=3)
                    axis /= np.linalg.norm(axis)
                    w = math.radians(turn) * rng.uniform(0.5, 1.0)
                    K = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
                    rot = np.eye(3) + math.sin(w) * K + (1 - math.cos(w)) * K @ K
                    for (e, _, u), p in zip(atoms, xyz):
                        out.append((e, (F @ (centre + rot @ (p - centre))) % 1.0, u))
    # Atoms on special positions come out more than once: keep one.
    kept = []
    for e, y, u in out:
        if all(np.linalg.norm(np.array(big.orthogonalization_matrix.tolist()) @ (((y - z + 0.5) % 1.0) - 0.5)) > 0.3
               for _, z, _ in kept):
            kept.append((e, y, u))
    return big, gemmi.find_spacegroup_by_name("P 1"), kept


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("model")
    ap.add_argument("title")
    ap.add_argument("--dmin", type=float, default=0.75)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--p1", action="store_true")
    ap.add_argument("--supercell", default="1,1,1")
    ap.add_argument("--turn", type=float, default=0.0)
    args = ap.parse_args()
    cell, sg, atoms = model(args)
    reps = [int(v) for v in args.supercell.split(",")]
    if args.p1 or reps != [1, 1, 1]:
        cell, sg, atoms = expand(cell, sg, atoms, reps, args.turn, args.seed)
    ops = ops_of(sg)
    gops = sg.operations()
    asu = gemmi.ReciprocalAsu(sg)
    hmax = [int(cell.a / args.dmin) + 1, int(cell.b / args.dmin) + 1, int(cell.c / args.dmin) + 1]
    H = np.array([[h, k, l] for h in range(-hmax[0], hmax[0] + 1) for k in range(-hmax[1], hmax[1] + 1)
                  for l in range(-hmax[2], hmax[2] + 1)
                  if (h, k, l) != (0, 0, 0) and asu.is_in([h, k, l]) and not gops.is_systematically_absent([h, k, l])
                  and cell.calculate_d([h, k, l]) >= args.dmin])
    s2 = np.array([1.0 / cell.calculate_d(list(h)) ** 2 for h in H])
    # The atoms were given once per orbit: a site of higher symmetry has
    # its images counted as often as operators map it onto itself.
    mult = {}
    for e, x, u in atoms:
        n = sum(1 for r, t in ops if np.allclose(((r @ x + t) - x + 0.5) % 1.0 - 0.5, 0, atol=1e-4))
        mult[tuple(x)] = n
    F = np.zeros(len(H), complex)
    for e, x, u in atoms:
        c = gemmi.Element(e).it92.get_coefs()
        f0 = sum(c[i] * np.exp(-c[4 + i] * s2 / 4) for i in range(4)) + c[8]
        f = f0 * np.exp(-8 * math.pi ** 2 * u * s2 / 4) / mult[tuple(x)]
        for r, t in ops:
            F += f * np.exp(2j * math.pi * (H @ (r @ x + t)))
    intensity = np.abs(F) ** 2
    scale = 9999.0 / intensity.max()
    intensity *= scale
    sigma = 0.02 * intensity + 0.3 * math.sqrt(intensity.mean())
    rng = np.random.default_rng(args.seed)
    observed = intensity + rng.normal(0, 1, len(H)) * sigma
    with open(args.title + ".hkl", "w") as out:
        for h, i, s in zip(H, observed, sigma):
            out.write("%4d%4d%4d%8.2f%8.2f\n" % (h[0], h[1], h[2], i, s))
        out.write("%4d%4d%4d%8.2f%8.2f\n" % (0, 0, 0, 0, 0))
    counts = {}
    for e, x, u in atoms:
        counts[e] = counts.get(e, 0) + len(ops) / mult[tuple(x)]
    z = math.gcd(*[int(round(n)) for n in counts.values()])
    formula = " ".join("%s%g" % (e, counts[e] / z) for e in sorted(counts))
    with open(args.title + ".cif", "w") as out:
        out.write("data_%s\n" % args.title)
        for k, v in zip(("a", "b", "c"), (cell.a, cell.b, cell.c)):
            out.write("_cell_length_%s %.5f\n" % (k, v))
        for k, v in zip(("alpha", "beta", "gamma"), (cell.alpha, cell.beta, cell.gamma)):
            out.write("_cell_angle_%s %.4f\n" % (k, v))
        out.write("_space_group_name_H-M_alt '%s'\n" % sg.xhm())
        out.write("loop_\n_space_group_symop_operation_xyz\n")
        for o in gops:
            out.write("'%s'\n" % o.triplet())
        out.write("_chemical_formula_sum '%s'\n_cell_formula_units_Z %d\n" % (formula, z))
        out.write("loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                  "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n")
        for n, (e, x, u) in enumerate(atoms):
            out.write("%s%d %s %.5f %.5f %.5f %.4f\n" % (e, n + 1, e, x[0], x[1], x[2], u))
    print("%s: %s, %d atoms given, %d unique reflections to %.2f A" % (args.title, sg.xhm(), len(atoms), len(H),
                                                                       args.dmin))


main()
