/*
 * Parses leaderboards, computes and formats their values, and runs their attempts. A "Mem" text is
 * split at "::" into start, cancel and submit triggers, parsed as achievement conditions are, and
 * a value expression. On each call cheevos_test_leaderboards tests either the start trigger of an
 * idle leaderboard or, through test_active, the submit and cancel triggers of a running one. A
 * submitted value goes into the client's request queue and is shown to the user. Parsed
 * leaderboards own their texts and conditions until cheevos_free_lboard.
 */
#include "network/cheevos/cheevos_leaderboard.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include "network/cheevos/cheevos.h"
#include "network/cheevos/cheevos_patch.h"
#include "network/cheevos/cheevos_rules.h"
#include "run/run_state.h"
#include "run/runloop_msg.h"

enum
{
   CHEEVOS_LBOARD_VALUES_MAX = 16,
   CHEEVOS_LBOARD_MESSAGE_SIZE = 256,
   // Enough for every format of a 32-bit value: the longest, "4294967295 (?)", takes 14 characters
   // and the terminator.
   CHEEVOS_LBOARD_FORMATTED_SIZE = 16
};

static const char cheevos_lboard_cancelled[] = "Leaderboard attempt cancelled!";

// The text may be a prefix of a name but not longer than it: "TIME" means frames, "TIMES" can only
// begin "TIMESECS" and means seconds. An empty text matches the first entry, VALUE, without being
// read.
enum cheevos_lboard_format cheevos_lboard_format_named(const char *text, size_t length)
{
   // In this order: a text that begins a name names the first such name.
   static const struct
   {
      const char *name;
      enum cheevos_lboard_format format;
   } names[] = {{"VALUE", CHEEVOS_FORMAT_VALUE},      {"TIME", CHEEVOS_FORMAT_FRAMES},
                {"SCORE", CHEEVOS_FORMAT_SCORE},      {"MILLISECS", CHEEVOS_FORMAT_MILLISECS},
                {"TIMESECS", CHEEVOS_FORMAT_SECONDS}, {"POINTS", CHEEVOS_FORMAT_SCORE},
                {"FRAMES", CHEEVOS_FORMAT_FRAMES}};
   for (const auto &n : names)
      if (length <= strlen(n.name) && (length == 0 || strncmp(text, n.name, length) == 0))
         return n.format;
   return CHEEVOS_FORMAT_OTHER;
}

// A decimal multiplier, read the same whatever the locale; no digits give 0.
static double read_multiplier(const char **text)
{
   // from_chars accepts a minus sign but no plus, so a plus is skipped here. On failure *text
   // stays where it was, and the caller judges the character found there.
   const char *p = *text;
   if (*p == '+')
      p++;
   double value = 0.0;
   std::from_chars_result read = std::from_chars(p, p + strlen(p), value, std::chars_format::general);
   if (read.ec != std::errc())
      return 0.0;
   *text = read.ptr;
   return value;
}

// Where a value expression may end: the end of its text, of its JSON
// string, of a list, or of its part of a "Mem" text.
static bool expression_end(const char *p)
{
   return *p == '\0' || *p == '"' || *p == ',' || (p[0] == ':' && p[1] == ':');
}

// Terms joined by '_' are added up; '$' closes one value and begins the next.
// "0xH0010*2_0xH0011$0xH0012" gives three terms and two values. Unlike a condition list, an
// expression followed by an unexpected character fails as a whole and is left empty.
int cheevos_parse_expression(const char *text, struct cheevos_expr *expr)
{
   *expr = {};
   uint32_t count = 1;
   // One term more than there are separators. The scan may run past a ',' that ends the
   // expression, which only allocates too many; expr->count holds the terms really read.
   for (const char *p = text; *p && *p != ':' && *p != '"'; p++)
      count += *p == '_' || *p == '$';
   expr->terms = (struct cheevos_term *)calloc(count, sizeof(*expr->terms));
   if (!expr->terms)
      return -1;
   expr->value_count = 1;
   const char *p = text;
   for (uint32_t i = 0; i < count; i++)
   {
      struct cheevos_term *term = &expr->terms[i];
      cheevos_parse_var(&term->var, &p);
      term->multiplier = 1.0;
      expr->count = i + 1;
      if (*p == '*')
      {
         p++;
         if (*p == 'h' || *p == 'H')
         {
            // A hex multiplier is a whole number; the decimal form may have a fraction.
            p++;
            term->multiplier = (double)cheevos_read_number(&p, 16);
         }
         else
            term->multiplier = read_multiplier(&p);
      }
      if (*p == '$')
      {
         term->ends_value = 1;
         // Counted even when nothing follows the '$': the next round then reads a constant 0 as
         // the last value.
         expr->value_count++;
      }
      else if (*p != '_')
      {
         if (expression_end(p))
            return 0;
         break;
      }
      // Never more terms than were counted, whatever the text holds.
      if (i + 1 == count)
         break;
      p++;
   }
   cheevos_free_expression(expr);
   return -1;
}

void cheevos_free_expression(struct cheevos_expr *expr)
{
   free(expr->terms);
   *expr = {};
}

// Truncated toward zero, saturated at the limits.
static int32_t saturate(double value)
{
   // Only NaN differs from itself. It and the values beyond the limits are caught first because
   // converting them to int32_t is undefined.
   if (value != value)
      return 0;
   if (value >= 2147483647.0)
      return INT32_MAX;
   if (value <= -2147483648.0)
      return INT32_MIN;
   return (int32_t)value;
}

// The result is the largest of the values, not their sum. With bytes 10, 5 and 30 behind
// "0xH0010*2_0xH0011$0xH0012" the values are 25 and 30, and 30 is returned.
int32_t cheevos_expr_value(struct cheevos_expr *expr)
{
   // At most 15 values are computed; an expression with more counts as 0.
   if (!expr->terms || expr->count == 0 || expr->value_count >= CHEEVOS_LBOARD_VALUES_MAX)
      return 0;
   int32_t values[CHEEVOS_LBOARD_VALUES_MAX] = {};
   unsigned k = 0;
   for (uint32_t i = 0; i < expr->count; i++)
   {
      if (k >= CHEEVOS_LBOARD_VALUES_MAX)
         return 0;
      const struct cheevos_term *term = &expr->terms[i];
      double operand = (double)cheevos_var_get_value(&expr->terms[i].var);
      // Clamped after each term, so the order can matter: 2147483647 + 1 - 1 ends at 2147483646.
      values[k] = saturate((double)values[k] + operand * term->multiplier);
      if (term->ends_value)
         k++;
   }
   int32_t largest = values[0];
   for (uint32_t v = 1; v < expr->value_count; v++)
      if (values[v] > largest)
         largest = values[v];
   return largest;
}

static void free_mem_parts(struct cheevos_leaderboard *lboard)
{
   cheevos_free_condition(&lboard->start);
   cheevos_free_condition(&lboard->cancel);
   cheevos_free_condition(&lboard->submit);
   cheevos_free_expression(&lboard->value);
}

// Picks the field by the four-character tag and parses what follows it. An unknown tag is no
// error, the part is just passed over; a repeated one releases the earlier result before its field
// is filled again.
static int parse_mem_part(const char *p, struct cheevos_leaderboard *lboard)
{
   struct cheevos_condition *trigger = NULL;
   if (strncmp(p, "STA:", 4) == 0)
      trigger = &lboard->start;
   else if (strncmp(p, "CAN:", 4) == 0)
      trigger = &lboard->cancel;
   else if (strncmp(p, "SUB:", 4) == 0)
      trigger = &lboard->submit;
   else if (strncmp(p, "VAL:", 4) == 0)
   {
      cheevos_free_expression(&lboard->value);
      return cheevos_parse_expression(p + 4, &lboard->value);
   }
   else
      return 0; // a part of another kind
   // A trigger given twice: the last one counts.
   cheevos_free_condition(trigger);
   return cheevos_parse_condition(p + 4, trigger);
}

int cheevos_parse_lboard_mem(const char *text, struct cheevos_leaderboard *lboard)
{
   // The fields are overwritten, not released: a leaderboard that already holds parsed parts must
   // be freed before.
   lboard->start = {};
   lboard->cancel = {};
   lboard->submit = {};
   lboard->value = {};
   const char *p = text;
   for (;;)
   {
      if (parse_mem_part(p, lboard) != 0)
      {
         free_mem_parts(lboard);
         return -1;
      }
      // The tag is stepped over before the search for "::". In "CAN:::SUB:" the tag's own colon
      // would otherwise pair with the first one of the separator, and the next part would begin
      // one character early.
      for (unsigned tag = 0; tag < 4 && *p; tag++)
         p++;
      // A single ':' does not end the part, as conditions use it after their type letter, for
      // example "R:".
      while (*p && *p != '"' && !(p[0] == ':' && p[1] == ':'))
         p++;
      if (*p != ':')
         return 0;
      p += 2;
   }
}

void cheevos_format_value(uint32_t value, enum cheevos_lboard_format format, char *out, size_t size)
{
   switch (format)
   {
      case CHEEVOS_FORMAT_FRAMES:
         // Counts 60 frames to the second and turns the rest into hundredths: 3725 gives 1 minute,
         // 2 seconds and 5 frames, shown as "01:02.08".
         snprintf(out, size, "%02u:%02u.%02u", value / 3600, (value % 3600) / 60,
                  (unsigned)((value % 60) * 1.6666666666666667));
         break;
      case CHEEVOS_FORMAT_SECONDS:
         snprintf(out, size, "%02u:%02u", value / 60, value % 60);
         break;
      case CHEEVOS_FORMAT_MILLISECS:
         // The unit is a hundredth of a second: 6543 is shown as "01:05.43".
         snprintf(out, size, "%02u:%02u.%02u", value / 6000, (value % 6000) / 100, value % 100);
         break;
      case CHEEVOS_FORMAT_SCORE:
         snprintf(out, size, "%06upts", value);
         break;
      case CHEEVOS_FORMAT_VALUE:
         snprintf(out, size, "%u", value);
         break;
      default:
         snprintf(out, size, "%u (?)", value);
         break;
   }
}

// On success the leaderboard owns its title, description and parsed parts. On failure it is empty
// again and needs no release.
int cheevos_parse_lboard_entry(const struct cheevos_lboard_fields *fields, struct cheevos_leaderboard *lboard)
{
   *lboard = {};
   lboard->id = (uint32_t)cheevos_slice_number(fields->id, fields->id_length);
   lboard->format = cheevos_lboard_format_named(fields->format, fields->format_length);
   lboard->title = cheevos_slice_copy(fields->title, fields->title_length);
   lboard->description = cheevos_slice_copy(fields->description, fields->description_length);
   char *mem = cheevos_slice_copy(fields->mem, fields->mem_length);
   int result = -1;
   if (lboard->title && lboard->description && mem)
      result = cheevos_parse_lboard_mem(mem, lboard);
   // The parsed records keep no pointer into this copy, so it goes whatever the result.
   free(mem);
   // Title and description alone are left to free: the "Mem" parts were either never parsed or
   // already released by cheevos_parse_lboard_mem.
   if (result != 0)
   {
      free(lboard->title);
      free(lboard->description);
      *lboard = {};
   }
   return result;
}

void cheevos_free_lboard(struct cheevos_leaderboard *lboard)
{
   free(lboard->title);
   free(lboard->description);
   free_mem_parts(lboard);
   *lboard = {};
}

static void push_text(const char *format, const char *text, unsigned duration)
{
   char message[CHEEVOS_LBOARD_MESSAGE_SIZE];
   snprintf(message, sizeof(message), format, text ? text : "");
   runloop_msg_queue_push(message, 0, duration, false);
}

// The value is computed before the triggers are tested, so the request and the message carry the
// same number.
static void test_active(struct cheevos_leaderboard *lboard)
{
   int32_t value = cheevos_expr_value(&lboard->value);
   if ((uint32_t)value != lboard->last_value)
      lboard->last_value = (uint32_t)value;

   if (cheevos_test_condition(&lboard->submit))
   {
      lboard->active = 0;
      // A result of 0 ends the attempt as cancelled and queues no request.
      if (value == 0)
         runloop_msg_queue_push(cheevos_lboard_cancelled, 0, 120, false);
      else
      {
         struct cheevos_request request = {};
         request.type = CHEEVOS_REQUEST_SUBMIT;
         request.id = lboard->id;
         request.value = value;
         cheevos_queue_request(&request);
         char formatted[CHEEVOS_LBOARD_FORMATTED_SIZE];
         cheevos_format_value((uint32_t)value, lboard->format, formatted, sizeof(formatted));
         char message[CHEEVOS_LBOARD_MESSAGE_SIZE];
         snprintf(message, sizeof(message), "Submitted %s for %s", formatted, lboard->title ? lboard->title : "");
         runloop_msg_queue_push(message, 0, 120, false);
      }
   }

   if (cheevos_test_condition(&lboard->cancel))
   {
      lboard->active = 0;
      runloop_msg_queue_push(cheevos_lboard_cancelled, 0, 120, false);
   }
}

// An idle leaderboard has only its start trigger tested, a running one only the other two. One
// that starts here has its submit and cancel triggers tested from the next call on.
void cheevos_test_leaderboards(void)
{
   struct cheevos_locals *locals = cheevos_get_state();
   for (unsigned i = 0; i < locals->lboard_count; i++)
   {
      struct cheevos_leaderboard *lboard = &locals->leaderboards[i];
      if (lboard->active)
      {
         test_active(lboard);
         continue;
      }
      if (!cheevos_test_condition(&lboard->start))
         continue;
      lboard->active = 1;
      // As a signed value this is -1, so any other first value counts as a change.
      lboard->last_value = 0xFFFFFFFFu;
      push_text("Leaderboard Active: %s", lboard->title, 120);
      runloop_msg_queue_push(lboard->description ? lboard->description : "", 0, 180, false);
   }
}
