#ifndef MENU_DRIVERS_KGUI_TEXT_H
#define MENU_DRIVERS_KGUI_TEXT_H

#include <stddef.h>
#include <stdint.h>

// kgui's pixel work: checkered fills, the 5x10 bitmap font, the mouse cross
// and message boxes, drawn into a picture of 16-bit RGBA4444 pixels. Every
// write is clipped to the picture, so text and boxes that do not fit are
// cut instead of spilling into memory past it.

struct kgui_picture
{
   uint16_t *pixels; // rows of pitch pixels
   unsigned width;   // writes outside width x height are dropped
   unsigned height;
   unsigned pitch; // in pixels
};

// The list's geometry for a display of width x height.
struct kgui_layout
{
   unsigned border;
   unsigned cpl; // characters per line
   unsigned list_top;
   unsigned rows; // text rows of the list area; rows - 1 entries are shown
   unsigned footer_x;
   unsigned footer_y;
   unsigned clock_x;
   unsigned title_width; // in characters
   unsigned footer_width;
};

void kgui_layout_make(struct kgui_layout *layout, unsigned width, unsigned height);

struct kgui_checker
{
   uint16_t dark;
   uint16_t light;
   bool thick; // 2x2 blocks instead of single pixels
};

// The checker's colour at (x, y): light where the cell coordinates sum odd.
uint16_t kgui_checker_at(const struct kgui_checker *checker, unsigned x, unsigned y);

void kgui_fill_checker(const struct kgui_picture *picture, int x, int y, int width, int height,
                       const struct kgui_checker *checker);

// One glyph per byte, 6 pixels apart; set bits paint color, clear bits
// leave the picture as it is.
void kgui_draw_text(const struct kgui_picture *picture, int x, int y, const char *text, uint16_t color);

// 11 by 11 pixels centred on (x, y).
void kgui_draw_cross(const struct kgui_picture *picture, int x, int y, uint16_t color);

// The number of UTF-8 code points in the first len bytes of s.
size_t kgui_utf8_chars(const char *s, size_t len);

enum
{
   KGUI_MESSAGE_LINE_SIZE = 256,
   KGUI_MESSAGE_LINES_MAX = 64 // above what a 720-row display holds
};

// A message box laid out: the lines that fit the display, each cut to the
// characters of one line, and where the box goes.
struct kgui_message_layout
{
   char lines[KGUI_MESSAGE_LINES_MAX][KGUI_MESSAGE_LINE_SIZE];
   unsigned chars[KGUI_MESSAGE_LINES_MAX]; // each line's characters
   unsigned count;
   unsigned widest; // characters of the widest line
   int x;
   int y;
   unsigned width;
   unsigned height;
};

// The most lines a box of a display height can hold.
unsigned kgui_message_lines_max(unsigned height);

// Lays text out for a width x height display with cpl characters a line.
// Lines beyond kgui_message_lines_max are dropped and the last one kept ends in "...".
void kgui_message_layout_make(struct kgui_message_layout *layout, const char *text, unsigned width, unsigned height,
                              unsigned cpl);

struct kgui_message_style
{
   struct kgui_checker background;
   struct kgui_checker border;
   bool border_enabled;
   uint16_t text_color;
};

// Draws text as a centred box over the picture.
void kgui_draw_message(const struct kgui_picture *picture, const struct kgui_layout *layout, const char *text,
                       const struct kgui_message_style *style);

#endif
