#!/usr/bin/python3
"""How well the atoms of a SHELX file (the program's <title>.res) match a
published model (a CIF with an _atom_site loop, or a SHELX file).  The best
origin shift and hand are tried: every shift that puts a peak on an image
of a model atom and keeps the group, as the permissible origin shifts do.
An atom of the model counts as found when a labelled atom of the .res
(Q-peaks left out) lies within 0.5 A of one of its images, and as right
when that atom carries its element.  Hydrogen is left out of both.  Prints
one line: found, right, of the model's atoms.
With --pairs, then one line per model atom: its label, its element and the
label of the atom found for it (- for none).
Usage: cf_judge.py title.res model.cif [--pairs]"""
import sys

import gemmi
import numpy as np


def model_of(path):
    """Cell, operators (rotation, translation) and non-H atoms (element, frac, label)."""
    if path.lower().endswith(".cif"):
        # The first data block that has atom sites.
        block = next(b for b in gemmi.cif.read(path) if b.find_value("_cell_length_a") and
                     b.find_loop("_atom_site_fract_x"))
        s = gemmi.make_small_structure_from_block(block)
    else:
        s = gemmi.read_small_structure(path)
    sg = s.find_spacegroup() or gemmi.find_spacegroup_by_name(s.spacegroup_hm)
    ops = [(np.array(op.rot, float) / op.DEN, np.array(op.tran, float) / op.DEN) for op in sg.operations()]
    atoms = [(site.type_symbol if site.type_symbol else site.element.name, np.array(site.fract.tolist()), site.label)
             for site in s.sites if site.element.name not in ("H", "D")]
    atoms = [(gemmi.Element(e.rstrip("+-0123456789")).name, x, label) for e, x, label in atoms]
    return s.cell, ops, atoms


def permissible(ops, hand, shift, tol=0.04):
    """Whether the model moved to hand * x + shift keeps the group: every
    operator (R, t) becomes (R, hand t + (I - R) shift), which must be one of
    the group's (modulo the lattice)."""
    for r, t in ops:
        d = hand * t + shift - r @ shift - translations(ops, r)
        if not np.any(np.all(np.abs(d - np.round(d)) <= tol, axis=1)):
            return False
    return True


_translations = {}


def translations(ops, r):
    """The translations of the operators with rotation r."""
    key = r.tobytes()
    if key not in _translations:
        _translations[key] = np.array([t for r2, t in ops if np.array_equal(r, r2)])
    return _translations[key]


def res_atoms(path):
    """Labelled atoms of a SHELX file: (element, frac, label)."""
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
                atoms.append((gemmi.Element(el).name, x, w[0]))
    return atoms


def main():
    cell, ops, model = model_of(sys.argv[2])
    peaks = res_atoms(sys.argv[1])
    M = np.array(cell.orthogonalization_matrix.tolist())
    X = np.array([x for _, x, _ in model])
    P = np.array([x for _, x, _ in peaks]) if peaks else np.zeros((0, 3))
    # Every image of every peak.
    imgs = np.concatenate([P @ r.T + t for r, t in ops]) if len(P) else P
    img_el = [peaks[k][0] for _ in ops for k in range(len(peaks))]
    best = (0, 0, [])
    tried = set()
    heavy = int(np.argmax([gemmi.Element(e).atomic_number for e, _, _ in model]))
    for hand in (1, -1):
        Y = hand * X
        for r, t in ops:
            anchor = r @ Y[heavy] + t
            for q in imgs:
                shift = q - anchor
                key = (hand, tuple(np.round((shift - np.floor(shift)) * 200).astype(int) % 200))
                if key in tried:
                    continue
                tried.add(key)
                if not permissible(ops, hand, shift):
                    continue
                Z = Y + shift
                d = Z[:, None, :] - imgs[None, :, :]
                d -= np.round(d)
                dist = np.linalg.norm(d @ M.T, axis=2)
                near = dist.argmin(axis=1)
                ok = dist[np.arange(len(Z)), near] <= 0.5
                found = int(ok.sum())
                right = sum(1 for a in range(len(Z)) if ok[a] and img_el[near[a]] == model[a][0])
                if (found, right) > best[:2]:
                    pairs = [(model[a][2], model[a][0], peaks[near[a] % len(peaks)][2] if ok[a] else "-")
                             for a in range(len(Z))]
                    best = (found, right, pairs)
    n = len(model)
    print("found %d of %d (%.0f %%), right element %d (%.0f %%)" %
          (best[0], n, 100.0 * best[0] / n, best[1], 100.0 * best[1] / n))
    if "--pairs" in sys.argv:
        for label, element, peak in best[2]:
            print(label, element, peak)


main()
