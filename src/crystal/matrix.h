// The small dense-matrix library of the metric and symmetry code.
// Matrices are flat column-major arrays; the formulas index them from 1.
#pragma once

namespace quilmo {

// ainv = inverse of the n x n matrix a; rc = 0 on success, 1 when singular.
void invert(const double* a, double* ainv, int n, int& rc);

// In-place LU decomposition (Crout, scaled partial pivoting).
void ludcmp(double* a, int n, int* indx, int& d, int& code);
void lubksb(const double* a, int n, const int* indx, double* b);

// Determinant by Gauss elimination with full pivoting; 0 when singular.
double determinant(const double* a, int n, double eps);
void tsrgt(double eps, int n, const double* a, int& it, double* c, int* kp, int* lp);

// c = a * b with a n1 x n2, b n2 x n3, all column-major.
void multm(const double* a, const double* b, double* c, int n1, int n2, int n3);

}  // namespace quilmo
