#!/usr/bin/python3
"""How well the atoms of a SHELX file (the program's <title>.res) match a
published model (a CIF with an _atom_site loop, or a SHELX file): the best
origin shift and hand are tried (every shift that puts a peak on an image
of a model atom), and an atom of the model counts as found when a labelled
atom of the .res (Q-peaks left out) lies within 0.5 A of one of its images,
and as right when that atom carries its element.  Hydrogen is left out of
both.  Prints one line: found, right, of the model's atoms.
Usage: cf_judge.py title.res model.cif"""
import sys

import gemmi
import numpy as np


def model_of(path):
    """Cell, operators (rotation, translation) and non-H atoms (element, frac)."""
    if path.lower().endswith(".cif"):
        # The first data block that has atom sites.
        block = next(b for b in gemmi.cif.read(path) if b.find_value("_cell_length_a") and
                     b.find_loop("_atom_site_fract_x"))
        s = gemmi.make_small_structure_from_block(block)
    else:
        s = gemmi.read_small_structure(path)
    sg = s.find_spacegroup() or gemmi.find_spacegroup_by_name(s.spacegroup_hm)
    ops = [(np.array(op.rot, float) / op.DEN, np.array(op.tran, float) / op.DEN) for op in sg.operations()]
    atoms = [(site.type_symbol if site.type_symbol else site.element.name, np.array(site.fract.tolist()))
             for site in s.sites if site.element.name not in ("H", "D")]
    atoms = [(gemmi.Element(e.rstrip("+-0123456789")).name, x) for e, x in atoms]
    return s.cell, ops, atoms


def res_atoms(path):
    """Labelled atoms of a SHELX file: (element, frac)."""
    sfac, atoms = [], []
    for line in open(path):
        w = line.split()
        if not w:
            continue
        key = w[0].upper()
        if key == "END":
            break
        if key == "SFAC":
            sfac = w[1:]
        elif key not in ("TITL", "CELL", "ZERR", "LATT", "SYMM", "UNIT", "HKLF", "REM") and len(w) >= 5:
            if w[0][0] in "Qq":
                continue
            try:
                el = sfac[int(w[1]) - 1]
                x = np.array([float(v) for v in w[2:5]])
            except (ValueError, IndexError):
                continue
            if el.upper() != "H":
                atoms.append((gemmi.Element(el).name, x))
    return atoms


def main():
    cell, ops, model = model_of(sys.argv[2])
    peaks = res_atoms(sys.argv[1])
    M = np.array(cell.orthogonalization_matrix.tolist())
    X = np.array([x for _, x in model])
    P = np.array([x for _, x in peaks]) if peaks else np.zeros((0, 3))
    # Every image of every peak.
    imgs = np.concatenate([P @ r.T + t for r, t in ops]) if len(P) else P
    img_el = [peaks[k][0] for _ in ops for k in range(len(peaks))]
    best = (-1, -1)
    heavy = int(np.argmax([gemmi.Element(e).atomic_number for e, _ in model]))
    for hand in (1, -1):
        Y = hand * X
        for r, t in ops:
            anchor = r @ Y[heavy] + t
            for q in imgs:
                shift = q - anchor
                Z = Y + shift
                d = Z[:, None, :] - imgs[None, :, :]
                d -= np.round(d)
                dist = np.linalg.norm(d @ M.T, axis=2)
                near = dist.argmin(axis=1)
                ok = dist[np.arange(len(Z)), near] <= 0.5
                found = int(ok.sum())
                right = sum(1 for a in range(len(Z)) if ok[a] and img_el[near[a]] == model[a][0])
                best = max(best, (found, right))
    n = len(model)
    print("found %d of %d (%.0f %%), right element %d (%.0f %%)" %
          (best[0], n, 100.0 * best[0] / n, best[1], 100.0 * best[1] / n))


main()
