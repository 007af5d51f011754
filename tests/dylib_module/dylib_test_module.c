/* A tiny library that the dynamic-library tests load by path. */

__declspec(dllexport) int dylib_test_add(int a, int b)
{
   return a + b;
}
