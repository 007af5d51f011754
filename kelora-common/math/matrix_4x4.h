#ifndef KELORA_COMMON_MATH_MATRIX_4X4_H
#define KELORA_COMMON_MATH_MATRIX_4X4_H

// 4x4 float matrices as the vertex stages take them: column-major, the
// element of row r and column c at index c x 4 + r, the translation at 12,
// 13 and 14. The Direct3D drivers and the menu drawing build theirs here.

struct math_matrix_4x4
{
   float data[16];
};

#define MAT_ELEM_4X4(m, r, c) ((m).data[(c)*4 + (r)])

void matrix_4x4_identity(struct math_matrix_4x4 *m);
// result and source are different matrices.
void matrix_4x4_transpose(struct math_matrix_4x4 *result, const struct math_matrix_4x4 *source);
// x over 0..width and y over 0..height to -1..1; z passes unchanged.
void matrix_4x4_ortho(struct math_matrix_4x4 *m, float width, float height);
// result = a x b; result may be either operand.
void matrix_4x4_multiply(struct math_matrix_4x4 *result, const struct math_matrix_4x4 *a,
                         const struct math_matrix_4x4 *b);
// A turn by radians about the z axis.
void matrix_4x4_rotate_z(struct math_matrix_4x4 *m, float radians);
void matrix_4x4_scale(struct math_matrix_4x4 *m, float x, float y, float z);

#endif
