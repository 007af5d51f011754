#ifndef MENU_MENU_ANIMATION_H
#define MENU_MENU_ANIMATION_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

// The menu's animation: tweens that move the drivers' floats towards their
// targets along one of 33 easing curves, the text tickers that scroll long
// fields, and the step that advances both once per pass of the main loop.
// Everything but menu_ticker_text runs on the main thread.

// The curves, four per family (in, out, in-out, out-in).
enum menu_easing
{
   EASING_LINEAR = 0,
   EASING_IN_QUAD,
   EASING_OUT_QUAD,
   EASING_IN_OUT_QUAD,
   EASING_OUT_IN_QUAD,
   EASING_IN_CUBIC,
   EASING_OUT_CUBIC,
   EASING_IN_OUT_CUBIC,
   EASING_OUT_IN_CUBIC,
   EASING_IN_QUART,
   EASING_OUT_QUART,
   EASING_IN_OUT_QUART,
   EASING_OUT_IN_QUART,
   EASING_IN_QUINT,
   EASING_OUT_QUINT,
   EASING_IN_OUT_QUINT,
   EASING_OUT_IN_QUINT,
   EASING_IN_SINE,
   EASING_OUT_SINE,
   EASING_IN_OUT_SINE,
   EASING_OUT_IN_SINE,
   EASING_IN_EXPO,
   EASING_OUT_EXPO,
   EASING_IN_OUT_EXPO,
   EASING_OUT_IN_EXPO,
   EASING_IN_CIRC,
   EASING_OUT_CIRC,
   EASING_IN_OUT_CIRC,
   EASING_OUT_IN_CIRC,
   EASING_IN_BOUNCE,
   EASING_OUT_BOUNCE,
   EASING_IN_OUT_BOUNCE,
   EASING_OUT_IN_BOUNCE,
   EASING_COUNT
};

// A curve's value at t milliseconds for the initial value b, the change c
// and the duration d.
typedef float (*menu_easing_curve)(float t, float b, float c, float d);
typedef void (*menu_tween_done)(void *userdata);

// The curve of an id; NULL for an id above 32.
menu_easing_curve menu_easing_curve_get(enum menu_easing id);

// The tag of tweens no kill is meant to reach.
#define MENU_TWEEN_TAG_NONE UINTPTR_MAX

// What a driver hands to menu_tween_push; the tween copies it.
struct menu_tween_request
{
   enum menu_easing easing;
   uintptr_t tag;  // what menu_tween_kill_tag matches, often a list's address
   float duration; // milliseconds
   float target_value;
   float *subject;     // the driver's float, written by every step
   menu_tween_done cb; // once, when the tween ends by running out
   void *userdata;
};

// Starts a tween from the subject's current value. False for an id above
// 32, a duration of 0, a subject already at the target (each leaves the
// subject alone) or when memory runs out (the running tweens stay).
bool menu_tween_push(const struct menu_tween_request *request);

// Ends every running tween of the tag without its callback; false, and
// nothing ended, for MENU_TWEEN_TAG_NONE. Inside a step the tweens are
// only marked and go when the step's walk is over; tweens pushed during
// that step are not reached.
bool menu_tween_kill_tag(uintptr_t tag);

// Ends the running tweens of these floats the same way, stopping after
// count kills (one tween a float, as the drivers push them).
void menu_tween_kill_subjects(float *const *subjects, size_t count);

// Milliseconds between the last two steps, 0 on the first: the clock of
// the menu's hold-to-repeat.
extern float menu_animation_delta_ms;

// The ticker counters: the first moves every 333 ms, the second every
// 1600 ms, both divided by "menu_ticker_speed", while tickers are active.
// They only ever grow.
extern uint64_t menu_ticker_index;
extern uint64_t menu_ticker_slow_index;

// Tweens are running (or the clock needs a redraw); some ticker field
// scrolled in the frame last drawn. The menu keeps drawing while either
// is set.
extern bool menu_animation_active;
extern bool menu_ticker_active;

// Advances time, the tickers and every tween (writing the subjects and
// calling the callbacks of tweens that end); the new menu_animation_active.
bool menu_animation_step(void);

// The clock the step reads, in microseconds; NULL gives back the
// monotonic clock.
void menu_animation_set_clock(uint64_t (*clock_usec)(void));

enum menu_ticker_type
{
   MENU_TICKER_BOUNCE = 0,
   MENU_TICKER_LOOP = 1
};

#define MENU_TICKER_OUTPUT_SIZE 4096

struct menu_ticker_request
{
   bool selected;              // only the selected entry's fields scroll
   unsigned width;             // in characters
   uint64_t idx;               // the counter to use, menu_ticker_index as a rule
   enum menu_ticker_type type; // any value but LOOP bounces
   char *s;                    // MENU_TICKER_OUTPUT_SIZE bytes, always terminated when written
   const char *str;
   const char *spacer; // between the end and the next start in loop mode
};

// What a field of width characters shows of str: the whole text, its
// start cut with "...", or (selected) a window that scrolls with idx.
// True when it scrolls, which also sets menu_ticker_active. A NULL str
// leaves s as it was.
bool menu_ticker_text(const struct menu_ticker_request *request);
// A driver's field: text through the ticker of "menu_ticker_type" and
// menu_ticker_index into out (MENU_TICKER_OUTPUT_SIZE bytes), which is
// emptied first.
void menu_ticker_field(char *out, const char *text, unsigned width, bool selected, const char *spacer);
struct font_handle;
// The width in characters, at most width, of a field of text whose every
// showing (the whole text, its start cut with "...", each window of the
// scroll over text, spacer and text) font draws within room pixels. A
// font's letters differ in width, and a CJK character takes two Latin
// ones: a width counted in characters alone lets the text run into what
// follows it. width as it is without a font that measures.
unsigned menu_ticker_fit_width(struct font_handle *font, const char *text, unsigned width, const char *spacer,
                               float room);

enum menu_animation_ctl
{
   // Ends every tween without callbacks and frees their storage; safe to
   // repeat. The next step measures no time; the counters keep going.
   MENU_ANIMATION_CTL_DEINIT = 1,
   MENU_ANIMATION_CTL_CLEAR_ACTIVE = 2,
   MENU_ANIMATION_CTL_SET_ACTIVE = 3
};

// Any other code does nothing; true.
bool menu_animation_control(enum menu_animation_ctl request);

#endif
