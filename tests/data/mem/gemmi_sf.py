#!/usr/bin/python3
"""Reads a structure-factor CIF with gemmi and prints what it holds: the
cell and F(000), the group gemmi finds for the operators (3-D) or their
number (superspace), how many rows gemmi's small-molecule reflection block sees, and one
line per row: the indices, the peak id ("." outside the groups) and F,
phase, A, B.  Usage: gemmi_sf.py file_sf.cif"""
import sys

import gemmi


def main(path):
    doc = gemmi.cif.read(path)
    block = doc.sole_block()
    cell = [block.find_value("_cell_" + n) for n in
            ("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma")]
    print("cell", " ".join(cell), "F000", block.find_value("_exptl_crystal_F_000"))
    triplets = block.find_values("_space_group_symop_operation_xyz")
    if triplets:
        ops = gemmi.GroupOps([gemmi.Op(gemmi.cif.as_string(t)) for t in triplets])
        sg = gemmi.find_spacegroup_by_ops(ops)
        print("group", len(triplets), sg.hm if sg else "?")
        rb = gemmi.hkl_cif_as_refln_block(block)
        print("refln_block", len(rb.make_miller_array()), len(rb.make_float_array("F_calc")))
        block = rb.block
    else:
        print("ssg_ops", len(block.find_values("_space_group_symop_ssg_operation_algebraic")))
    tags = [t for t in block.find_loop("_refln_index_h").get_loop().tags]
    idx = [t for t in tags if t.startswith("_refln_index_")]
    table = block.find(idx + ["?_pd_refln_peak_id", "_refln_F_calc", "_refln_phase_calc",
                              "_refln_A_calc", "_refln_B_calc"])
    for row in table:
        hkl = [row[i] for i in range(len(idx))]
        peak = (row.str(len(idx)) if row.has(len(idx)) else "") or "."
        vals = [row[len(idx) + 1 + k] for k in range(4)]
        print("row", " ".join(hkl), peak, " ".join(vals))


main(sys.argv[1])
