#ifndef INPUT_INPUT_KEY_DESCRIPTORS_H
#define INPUT_INPUT_KEY_DESCRIPTORS_H

// The keys a core button can be mapped to, in the order the menu steps
// through them: first "Unmapped" (code 0), last "OEM-102".

struct input_key_descriptor
{
   unsigned code; // a core API key code
   const char *name;
};

enum
{
   INPUT_KEY_DESCRIPTOR_COUNT = 137
};

extern const struct input_key_descriptor input_key_descriptors[INPUT_KEY_DESCRIPTOR_COUNT];

#endif
