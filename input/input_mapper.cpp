#include "input/input_mapper.h"

#include <stdlib.h>

struct input_mapper *input_mapper_new(void)
{
   return (struct input_mapper *)calloc(1, sizeof(struct input_mapper));
}

void input_mapper_free(struct input_mapper *mapper)
{
   free(mapper);
}
