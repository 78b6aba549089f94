#!/usr/bin/python3
"""Whether the symmetry location kept the structure a flipped map holds: the
correlation of a map with the model's density at the best origin shift and
hand (every shift of the grid tried at once by one transform), for the
unlocated P1 map of a run with `searchsymmetry no` and for the located map
of the same run (same seed) with `searchsymmetry average`.  A location that
keeps the structure gives the located map at least the P1 map's correlation;
one at a wrong origin averages it away.
Usage: cf_survival.py model.cif p1_map.ccp4 located_map.ccp4 [d_min]"""
import sys

import gemmi
import numpy as np


def model_sites(path):
    """Cell and the fractional positions with their electrons of every atom of the cell."""
    block = next(b for b in gemmi.cif.read(path) if b.find_loop("_atom_site_fract_x"))
    s = gemmi.make_small_structure_from_block(block)
    sg = s.find_spacegroup() or gemmi.find_spacegroup_by_name(s.spacegroup_hm)
    sites = [(np.array(op.apply_to_xyz(site.fract.tolist())), site.element.atomic_number)
             for site in s.sites for op in sg.operations()]
    return s.cell, sites


def best_correlation(rho, cell, sites, d_min, hand):
    """The highest correlation of rho with the model over every shift of the grid."""
    n = rho.shape
    h = np.meshgrid(*[np.fft.fftfreq(k, 1.0 / k) for k in n], indexing="ij")
    frac = np.array(cell.frac.mat.tolist())
    s2 = sum((frac[0][i] * h[0] + frac[1][i] * h[1] + frac[2][i] * h[2]) ** 2 for i in range(3))
    keep = (s2 > 0) & (s2 <= 1.0 / d_min ** 2)
    hk = np.stack([x[keep] for x in h], axis=1)
    fm = np.zeros(len(hk), complex)
    for x, z in sites:
        fm += z * np.exp(-2j * np.pi * (hk @ (hand * x)))
    fm *= np.exp(-0.5 * s2[keep])  # a little blur, so that a near miss still counts
    model = np.zeros(n, complex)
    model[keep] = fm
    f = np.fft.fftn(rho - rho.mean())
    f[~keep] = 0
    corr = np.fft.ifftn(np.conj(f) * model).real
    return corr.max() / (np.sqrt(np.sum(np.abs(f) ** 2)) * np.sqrt(np.sum(np.abs(model) ** 2)) / rho.size)


def main():
    cell, sites = model_sites(sys.argv[1])
    d_min = float(sys.argv[4]) if len(sys.argv) > 4 else 0.7
    out = []
    for path in sys.argv[2:4]:
        rho = np.array(gemmi.read_ccp4_map(path, setup=True).grid, copy=False).astype(float)
        out.append(max(best_correlation(rho, cell, sites, d_min, hand) for hand in (1, -1)))
    print("correlation with the model: P1 map %.3f, located map %.3f" % tuple(out))


main()
