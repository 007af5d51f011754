#ifndef INPUT_INPUT_MAPPER_H
#define INPUT_INPUT_MAPPER_H

#include <stdint.h>

// The input mapper's state: which key each remapped pad button sends.
struct input_mapper
{
   uint8_t keys[1580];
};

// A zeroed state; NULL when memory runs out.
struct input_mapper *input_mapper_new(void);
void input_mapper_free(struct input_mapper *mapper);

#endif
