/*
 * Computes how far an animated value has come at a given time, along one of a family of curves,
 * and hands out the curve for an id. The curves share one signature and keep no state, so a
 * pointer from menu_easing_curve_get can be kept and called for any number of animations. In
 * curves start gently, out curves are their mirror image, and the out-in ones are joined by
 * easing_out_in from one of each. Time is not clamped to the duration, and the duration is a
 * divisor that must not be zero.
 */
#include "menu/menu_animation.h"

#include <math.h>

// The easing curves: t milliseconds of d, from b by the change c. Every
// comparison is strict: the value at a boundary comes from the branch
// after it. Powers of two are single-precision; the bounce thresholds are
// compared in double precision.

static const float easing_half_pi = 1.5707963267948966f;
static const float easing_pi = 3.14159265358979323846f;

// The second half of an out-in curve continues where the first ended.
static float easing_out_in(menu_easing_curve out, menu_easing_curve in, float t, float b, float c, float d)
{
   // Each half runs a whole curve at double speed over half the change. With b 0, c 100 and d 200,
   // t 50 calls out(100, 0, 50, 200) and t 150 calls in(100, 50, 50, 200).
   if (t < d / 2)
      return out(t * 2, b, c / 2, d);
   return in((t * 2) - d, b + c / 2, c / 2, d);
}

static float easing_linear(float t, float b, float c, float d)
{
   return c * t / d + b;
}

static float easing_in_quad(float t, float b, float c, float d)
{
   // From here t is the fraction done; at one half, a quarter of the change is reached.
   t = t / d;
   return c * t * t + b;
}

static float easing_out_quad(float t, float b, float c, float d)
{
   t = t / d;
   // Equals c * (1 - (1 - t) * (1 - t)) + b, so three quarters of the change are done at half
   // time.
   return -c * t * (t - 2) + b;
}

static float easing_in_out_quad(float t, float b, float c, float d)
{
   // Scaled to 0..2 so that 1 is the middle. There the second formula gives -c / 2 * (0 - 1), half
   // the change, which is where the first one ends.
   t = t / d * 2;
   if (t < 1)
      return c / 2 * t * t + b;
   return -c / 2 * ((t - 1) * (t - 3) - 1) + b;
}

static float easing_out_in_quad(float t, float b, float c, float d)
{
   return easing_out_in(easing_out_quad, easing_in_quad, t, b, c, d);
}

static float easing_in_cubic(float t, float b, float c, float d)
{
   t = t / d;
   return c * t * t * t + b;
}

static float easing_out_cubic(float t, float b, float c, float d)
{
   // Shifted to run from -1 to 0: the cube then climbs from -1 to 0, and adding 1 makes it 0 to 1.
   // At half time this gives 1 - 0.125 = 0.875.
   t = t / d - 1;
   return c * (t * t * t + 1) + b;
}

static float easing_in_out_cubic(float t, float b, float c, float d)
{
   t = t / d * 2;
   if (t < 1)
      return c / 2 * t * t * t + b;
   // Puts the second half on -1..0; the 2 added below makes it run from half the change to all of
   // it.
   t = t - 2;
   return c / 2 * (t * t * t + 2) + b;
}

static float easing_out_in_cubic(float t, float b, float c, float d)
{
   return easing_out_in(easing_out_cubic, easing_in_cubic, t, b, c, d);
}

static float easing_in_quart(float t, float b, float c, float d)
{
   t = t / d;
   return c * t * t * t * t + b;
}

static float easing_out_quart(float t, float b, float c, float d)
{
   t = t / d - 1;
   // The fourth power is positive on both sides of zero, so it falls from 1 to 0 here and the sign
   // has to be turned, unlike in the cubic and quintic curves.
   return -c * (t * t * t * t - 1) + b;
}

static float easing_in_out_quart(float t, float b, float c, float d)
{
   t = t / d * 2;
   if (t < 1)
      return c / 2 * t * t * t * t + b;
   t = t - 2;
   // Turned for the same reason: at the middle t is -1 and -c / 2 * (1 - 2) is half the change.
   return -c / 2 * (t * t * t * t - 2) + b;
}

static float easing_out_in_quart(float t, float b, float c, float d)
{
   return easing_out_in(easing_out_quart, easing_in_quart, t, b, c, d);
}

static float easing_in_quint(float t, float b, float c, float d)
{
   t = t / d;
   return c * t * t * t * t * t + b;
}

static float easing_out_quint(float t, float b, float c, float d)
{
   t = t / d - 1;
   return c * (t * t * t * t * t + 1) + b;
}

static float easing_in_out_quint(float t, float b, float c, float d)
{
   t = t / d * 2;
   if (t < 1)
      return c / 2 * t * t * t * t * t + b;
   t = t - 2;
   return c / 2 * (t * t * t * t * t + 2) + b;
}

static float easing_out_in_quint(float t, float b, float c, float d)
{
   return easing_out_in(easing_out_quint, easing_in_quint, t, b, c, d);
}

static float easing_in_sine(float t, float b, float c, float d)
{
   // The cosine falls from 1 to 0 over a quarter turn, so c is added to make the curve start at b.
   return -c * cosf(t / d * easing_half_pi) + c + b;
}

static float easing_out_sine(float t, float b, float c, float d)
{
   return c * sinf(t / d * easing_half_pi) + b;
}

static float easing_in_out_sine(float t, float b, float c, float d)
{
   // Over a half turn the cosine goes from 1 to -1, which makes the bracket run from 0 to -2.
   return -c / 2 * (cosf(easing_pi * t / d) - 1) + b;
}

static float easing_out_in_sine(float t, float b, float c, float d)
{
   return easing_out_in(easing_out_sine, easing_in_sine, t, b, c, d);
}

// The expo curves are shifted by a thousandth of the change so that they
// meet b or b + c where the plain exponential only comes close.
static float easing_in_expo(float t, float b, float c, float d)
{
   // The formula would give c / 1024 - c / 1000 here, a little off the start.
   if (t == 0)
      return b;
   return c * powf(2.0f, 10 * (t / d - 1)) + b - c * 0.001f;
}

static float easing_out_expo(float t, float b, float c, float d)
{
   // The formula would overshoot slightly: 1.001 * (1 - 1 / 1024) is just above 1.
   if (t == d)
      return b + c;
   return c * 1.001f * (-powf(2.0f, -10 * t / d) + 1) + b;
}

static float easing_in_out_expo(float t, float b, float c, float d)
{
   // Both ends are tested before t is rescaled, while it can still be compared with d.
   if (t == 0)
      return b;
   if (t == d)
      return b + c;
   t = t / d * 2;
   if (t < 1)
      return c / 2 * powf(2.0f, 10 * (t - 1)) + b - c * 0.0005f;
   return c / 2 * 1.0005f * (-powf(2.0f, -10 * (t - 1)) + 2) + b;
}

static float easing_out_in_expo(float t, float b, float c, float d)
{
   return easing_out_in(easing_out_expo, easing_in_expo, t, b, c, d);
}

static float easing_in_circ(float t, float b, float c, float d)
{
   t = t / d;
   // t must not exceed d: the root of a negative number is NaN.
   return -c * (sqrtf(1 - t * t) - 1) + b;
}

static float easing_out_circ(float t, float b, float c, float d)
{
   t = t / d - 1;
   return c * sqrtf(1 - t * t) + b;
}

static float easing_in_out_circ(float t, float b, float c, float d)
{
   t = t / d * 2;
   if (t < 1)
      return -c / 2 * (sqrtf(1 - t * t) - 1) + b;
   // On -1..0 the root grows from 0 to 1, so the second half starts at half the change.
   t = t - 2;
   return c / 2 * (sqrtf(1 - t * t) + 1) + b;
}

static float easing_out_in_circ(float t, float b, float c, float d)
{
   return easing_out_in(easing_out_circ, easing_in_circ, t, b, c, d);
}

static float easing_out_bounce(float t, float b, float c, float d)
{
   t = t / d;
   // Four parabolas of the same steepness, 2.75 squared, that meet at the full change. The first
   // reaches it at 1 / 2.75, since 7.5625 / 7.5625 is 1.
   if ((double)t < 1 / 2.75)
      return c * (7.5625f * t * t) + b;
   if ((double)t < 2 / 2.75)
   {
      // Moves the lowest point of this bounce to zero. Its edges lie 0.5 / 2.75 away, which adds
      // 0.25 to the 0.75 and gives 1 again; the later bounces dip to 0.9375 and 0.984375 in the
      // same way.
      t = t - (float)(1.5 / 2.75);
      return c * (7.5625f * t * t + 0.75f) + b;
   }
   if ((double)t < 2.5 / 2.75)
   {
      t = t - (float)(2.25 / 2.75);
      return c * (7.5625f * t * t + 0.9375f) + b;
   }
   t = t - (float)(2.625 / 2.75);
   return c * (7.5625f * t * t + 0.984375f) + b;
}

static float easing_in_bounce(float t, float b, float c, float d)
{
   // The out curve played backwards and turned over. It is asked for with a start of 0 because b
   // is added once, here.
   return c - easing_out_bounce(d - t, 0, c, d) + b;
}

static float easing_in_out_bounce(float t, float b, float c, float d)
{
   // Both halves use the full change from 0 and are then halved; at the middle the second gives 0
   // + c / 2 + b.
   if (t < d / 2)
      return easing_in_bounce(t * 2, 0, c, d) * 0.5f + b;
   return easing_out_bounce(t * 2 - d, 0, c, d) * 0.5f + c * 0.5f + b;
}

static float easing_out_in_bounce(float t, float b, float c, float d)
{
   return easing_out_in(easing_out_bounce, easing_in_bounce, t, b, c, d);
}

menu_easing_curve menu_easing_curve_get(enum menu_easing id)
{
   // Indexed by the enum value, so the order must be that of enum menu_easing; a curve added there
   // needs its place here.
   static const menu_easing_curve curves[EASING_COUNT] = {
      easing_linear,       easing_in_quad,       easing_out_quad,      easing_in_out_quad,  easing_out_in_quad,
      easing_in_cubic,     easing_out_cubic,     easing_in_out_cubic,  easing_out_in_cubic, easing_in_quart,
      easing_out_quart,    easing_in_out_quart,  easing_out_in_quart,  easing_in_quint,     easing_out_quint,
      easing_in_out_quint, easing_out_in_quint,  easing_in_sine,       easing_out_sine,     easing_in_out_sine,
      easing_out_in_sine,  easing_in_expo,       easing_out_expo,      easing_in_out_expo,  easing_out_in_expo,
      easing_in_circ,      easing_out_circ,      easing_in_out_circ,   easing_out_in_circ,  easing_in_bounce,
      easing_out_bounce,   easing_in_out_bounce, easing_out_in_bounce,
   };
   // The cast turns a negative id into a large number, so one comparison refuses both ends of the
   // range.
   if ((unsigned)id >= EASING_COUNT)
      return NULL;
   return curves[id];
}
