// An unoptimised build gets strcasecmp from the runtime's <string.h> as a
// macro; this file builds that way on purpose, and includes the runtime's
// headers before the module's.
#define __CRT__NO_INLINE 1
#include <cstring>
#include <string.h>

#include "kelora-common/compat/posix_string.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(posix_string, names_reach_this_module_after_the_runtime_header)
{
   EXPECT_EQ(&strcasecmp, &compat_strcasecmp);
   EXPECT_EQ(&strtok_r, &compat_strtok_r);
   EXPECT_EQ(&strdup, &compat_strdup);
   // The runtime's _stricmp would order the non-ASCII byte after "a".
   EXPECT_LT(strcasecmp("\xC3\xA9", "a"), 0);
   char *copy = strdup("x");
   EXPECT_STREQ(copy, "x");
   free(copy);
}
