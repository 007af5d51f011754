#ifndef MENU_MENU_ANIMATION_H
#define MENU_MENU_ANIMATION_H

#include <stddef.h>

// The menu's animation: running tweens, stepped once per pass of the
// per-frame checks.

struct menu_tween
{
   float duration;
   float running_since;
   float initial_value;
   float target_value;
   float *subject;
   void (*easing)(void);
   void (*cb)(void);
};

struct menu_tween_array
{
   struct menu_tween *list;
   size_t capacity;
   size_t count;
};

// The running tweens and the ones being added while a step runs.
struct menu_animation_tweens
{
   struct menu_tween_array running;
   struct menu_tween_array pending;
};

struct menu_animation_tweens *menu_animation_tweens_ptr(void);

// Frees both arrays and zeroes their counts (the driver teardown); the
// next step measures no time.
void menu_animation_free(void);

// Milliseconds between the last two steps, 0 on the first: the clock of
// the menu's hold-to-repeat.
extern float menu_animation_delta_ms;

void menu_animation_step(void);

// Tweens are running (or the clock needs a redraw); some ticker field
// scrolled in the frame last drawn. The menu keeps drawing while either
// is set.
extern bool menu_animation_active;
extern bool menu_ticker_active;

enum menu_animation_ctl
{
   MENU_ANIMATION_CTL_DEINIT = 1, // menu_animation_free
   MENU_ANIMATION_CTL_CLEAR_ACTIVE = 2,
   MENU_ANIMATION_CTL_SET_ACTIVE = 3
};

// Any other code does nothing; true.
bool menu_animation_control(enum menu_animation_ctl request);

#endif
