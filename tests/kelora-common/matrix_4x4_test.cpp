#include "kelora-common/math/matrix_4x4.h"

#include <gtest/gtest.h>

#include <math.h>

namespace
{
// m x (x, y, z, 1)
void apply(const math_matrix_4x4 &m, const float in[3], float out[4])
{
   for (int r = 0; r < 4; r++)
      out[r] = MAT_ELEM_4X4(m, r, 0) * in[0] + MAT_ELEM_4X4(m, r, 1) * in[1] + MAT_ELEM_4X4(m, r, 2) * in[2] +
               MAT_ELEM_4X4(m, r, 3);
}

math_matrix_4x4 numbered(void)
{
   math_matrix_4x4 m;
   for (int i = 0; i < 16; i++)
      m.data[i] = (float)(i + 1);
   return m;
}
} // namespace

TEST(matrix_4x4, identity_transpose_and_the_translation_column)
{
   math_matrix_4x4 m;
   matrix_4x4_identity(&m);
   for (int i = 0; i < 16; i++)
      EXPECT_EQ(m.data[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

   math_matrix_4x4 a = numbered(), t;
   matrix_4x4_transpose(&t, &a);
   for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++)
         EXPECT_EQ(MAT_ELEM_4X4(t, r, c), a.data[r * 4 + c]);
   // Column-major: element (row 1, column 3) is index 13, in the
   // translation.
   EXPECT_EQ(&MAT_ELEM_4X4(a, 1, 3), &a.data[13]);
}

// x and y over 0..width and 0..height go to -1..1; z passes unchanged.
TEST(matrix_4x4, ortho_maps_the_corners)
{
   const struct
   {
      float width, height, in[3], out[3];
   } cases[] = {
      {1, 1, {0, 0, 0}, {-1, -1, 0}},
      {1, 1, {1, 1, 0}, {1, 1, 0}},
      {1, 1, {0.5f, 0.25f, 0.5f}, {0, -0.5f, 0.5f}},
      {640, 480, {640, 0, -1}, {1, -1, -1}},
      {640, 480, {320, 480, 0}, {0, 1, 0}},
   };
   for (const auto &c : cases)
   {
      math_matrix_4x4 m;
      matrix_4x4_ortho(&m, c.width, c.height);
      float out[4];
      apply(m, c.in, out);
      for (int i = 0; i < 3; i++)
         EXPECT_NEAR(out[i], c.out[i], 1e-6f) << c.width << " " << i;
      EXPECT_EQ(out[3], 1.0f);
   }
}

TEST(matrix_4x4, products_turns_and_scales)
{
   math_matrix_4x4 a = numbered(), id, product;
   matrix_4x4_identity(&id);
   matrix_4x4_multiply(&product, &a, &id);
   for (int i = 0; i < 16; i++)
      EXPECT_EQ(product.data[i], a.data[i]);

   // (a x a)(r, c) = sum over k of a(r, k) a(k, c), into its own operand.
   math_matrix_4x4 square = a;
   matrix_4x4_multiply(&square, &square, &square);
   for (int r = 0; r < 4; r++)
      for (int c = 0; c < 4; c++)
      {
         float sum = 0;
         for (int k = 0; k < 4; k++)
            sum += MAT_ELEM_4X4(a, r, k) * MAT_ELEM_4X4(a, k, c);
         EXPECT_EQ(MAT_ELEM_4X4(square, r, c), sum);
      }

   // A quarter turn takes x to y; a scale after it stretches y.
   math_matrix_4x4 turn, scale, both;
   matrix_4x4_rotate_z(&turn, 1.5707963267948966f);
   matrix_4x4_scale(&scale, 2, 3, 4);
   matrix_4x4_multiply(&both, &scale, &turn);
   const float x[3] = {1, 0, 1};
   float out[4];
   apply(both, x, out);
   EXPECT_NEAR(out[0], 0, 1e-6f);
   EXPECT_NEAR(out[1], 3, 1e-6f);
   EXPECT_NEAR(out[2], 4, 1e-6f);
}
