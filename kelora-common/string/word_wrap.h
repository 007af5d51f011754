#ifndef KELORA_COMMON_STRING_WORD_WRAP_H
#define KELORA_COMMON_STRING_WORD_WRAP_H

// Copies text into destination (room for the whole text and its
// terminator; destination may be text itself), turning spaces into line
// feeds so that lines stay within line_width columns. Columns count UTF-8
// characters with count_characters, else bytes. A word longer than a line
// stays unbroken. Returns destination.
char *word_wrap(char *destination, const char *text, int line_width, bool count_characters);

#endif
