#ifndef VANTORO_TESTS_VANTORO_SCREEN_TEXT_H
#define VANTORO_TESTS_VANTORO_SCREEN_TEXT_H

#include "tests/vantoro/program_keys.h"

#include <string>

struct test_scratch_dir;

// The text of a key run's window as the screen shows it, read by OCR:
// the main window's client area taken from the X screen into dir, scaled
// up twice (the menus' small sublabels read better so) and read by Debian's
// tesseract with the language data named (its code, "eng", "jpn", ...).
// Empty when the capture or the reading failed; *error (when given) then
// says why.
std::string screen_text_read(program_keys_run *run, const test_scratch_dir &dir, const std::string &language = "eng",
                             std::string *error = nullptr);

#endif
