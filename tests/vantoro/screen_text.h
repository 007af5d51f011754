#ifndef VANTORO_TESTS_VANTORO_SCREEN_TEXT_H
#define VANTORO_TESTS_VANTORO_SCREEN_TEXT_H

#include "tests/vantoro/program_keys.h"

#include <string>

struct test_scratch_dir;

// The text of a key run's window as OCR reads it: Debian's tesseract with
// the language data of its tesseract-ocr-<lang> packages.

// A part of the window's client area, in fractions of its width and
// height.
struct screen_text_area
{
   float left, top, right, bottom;
};

// Waits until two captures of the window in a row are the same (the
// menu's tweens and tickers have stopped), then reads the area of the
// last with the language data lang ("jpn", "chi_sim", ...): the area in
// grey, light text turned dark first when light_on_dark, scaled twice.
// false (text then says why) when the window did not settle or tesseract
// failed.
bool screen_text_read(program_keys_run *run, const test_scratch_dir &dir, const char *lang, screen_text_area area,
                      bool light_on_dark, std::string *text);

// The same at once, without waiting for the window to settle (a menu
// whose background moves never does), from the part of the window that the
// screen shows (a default window may be taller than the display).
bool screen_text_read_now(program_keys_run *run, const test_scratch_dir &dir, const char *lang, screen_text_area area,
                          bool light_on_dark, std::string *text);

// text without its blanks and line feeds: OCR puts its own between the
// characters of the scripts that have none, and leaves some out.
std::string screen_text_squeezed(const std::string &text);

#endif
