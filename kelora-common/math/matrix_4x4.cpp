/*
 * Fills and combines column-major 4x4 matrices in place, without allocating. The projection,
 * rotation and scale builders start from the identity and overwrite just the elements that differ,
 * so the target's earlier contents do not matter.
 */
#include "kelora-common/math/matrix_4x4.h"

#include <math.h>
#include <string.h>

void matrix_4x4_identity(struct math_matrix_4x4 *m)
{
   memset(m->data, 0, sizeof(m->data));
   for (int i = 0; i < 4; i++)
      MAT_ELEM_4X4(*m, i, i) = 1.0f;
}

void matrix_4x4_transpose(struct math_matrix_4x4 *result, const struct math_matrix_4x4 *source)
{
   // Writing into the source would overwrite elements before their mirrored partners are read.
   for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++)
         MAT_ELEM_4X4(*result, r, c) = MAT_ELEM_4X4(*source, c, r);
}

void matrix_4x4_ortho(struct math_matrix_4x4 *m, float width, float height)
{
   matrix_4x4_identity(m);
   m->data[0] = 2.0f / width;
   m->data[5] = 2.0f / height;
   m->data[10] = 1.0f;
   m->data[12] = -1.0f;
   // Comes to -1 up to rounding; with height 480, y = 480 gives 480 x 2/480 - 1 = 1.
   m->data[13] = 1.0f - 2.0f * height * (1.0f / height);
   m->data[14] = 0.0f;
}

void matrix_4x4_multiply(struct math_matrix_4x4 *result, const struct math_matrix_4x4 *a,
                         const struct math_matrix_4x4 *b)
{
   // Collected in a local matrix because result may be a or b, whose elements are still needed for
   // later sums.
   struct math_matrix_4x4 out;
   for (int c = 0; c < 4; c++)
      for (int r = 0; r < 4; r++)
      {
         float sum = 0.0f;
         for (int k = 0; k < 4; k++)
            sum += MAT_ELEM_4X4(*a, r, k) * MAT_ELEM_4X4(*b, k, c);
         MAT_ELEM_4X4(out, r, c) = sum;
      }
   *result = out;
}

void matrix_4x4_rotate_z(struct math_matrix_4x4 *m, float radians)
{
   float cosine = cosf(radians), sine = sinf(radians);
   matrix_4x4_identity(m);
   MAT_ELEM_4X4(*m, 0, 0) = cosine;
   MAT_ELEM_4X4(*m, 0, 1) = -sine;
   MAT_ELEM_4X4(*m, 1, 0) = sine;
   MAT_ELEM_4X4(*m, 1, 1) = cosine;
}

void matrix_4x4_scale(struct math_matrix_4x4 *m, float x, float y, float z)
{
   matrix_4x4_identity(m);
   MAT_ELEM_4X4(*m, 0, 0) = x;
   MAT_ELEM_4X4(*m, 1, 1) = y;
   MAT_ELEM_4X4(*m, 2, 2) = z;
}
