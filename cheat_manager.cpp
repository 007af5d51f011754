/*
 * Keeps one list of cheats, loads and saves it as a file, and puts it into effect in two ways:
 * core cheats are sent as codes through the core's interface, front end cheats are compared with
 * and written to the core's memory at each frame step. A memory search narrows a set of matching
 * items by comparing the memory with a snapshot, and its matches can become front end cheats. All
 * of it shares one static state. The memory blocks have to be collected by
 * cheat_manager_search_init before a search or a write; the frame step does that itself when
 * needed.
 */
#include "cheat_manager.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/configuration.h"
#include "core/core.h"
#include "input/input_front.h"
#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/file/config_file.h"
#include "kelora-common/file/file_path.h"
#include "kelora-common/log/log.h"
#include "kelora-common/string/stdstring.h"
#include "menu/menu_driver.h"
#include "menu/menu_entries.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"
#include "run/paths.h"
#include "runloop.h"
#include "runloop_iterate.h"

enum
{
   CHEAT_DEFAULT_SEARCH_SIZE = 3,
   // A file may not ask for more; far above what the search can add.
   CHEAT_FILE_MAX_COUNT = 10000,
   // Bounds the length of the whole list after a bulk add, not the number of matches added.
   CHEAT_MAX_AFTER_MATCHES = 100,
   // Steps of a rumble cheat before it may rumble.
   CHEAT_RUMBLE_WARMUP = 300,
   CHEAT_MSG_MAX = 100,
   // The longest key written has 41 characters: "cheat", ten digits, an underscore and the 25 of
   // "rumble_secondary_strength".
   CHEAT_KEY_MAX = 64,
   // Nineteen decimal digits always fit 64 bits, so parsing the index cannot overflow.
   CHEAT_INDEX_DIGITS = 19
};

static struct cheat_state cheat_state = [] {
   struct cheat_state state = {};
   state.search_size = CHEAT_DEFAULT_SEARCH_SIZE;
   return state;
}();
// Set when cheat_manager_apply_cheats finds at least one enabled core cheat, and cleared when it
// finds none; front end cheats do not count.
bool cheats_active;
// Once true it stays true through later applies, even after the cheats are switched off.
bool cheats_used;

// The bytes previous_values and match_bits were made for.
static unsigned cheat_snapshot_size;

struct cheat_state *cheat_manager_get_state(void)
{
   return &cheat_state;
}

unsigned cheat_manager_get_size(void)
{
   return cheat_state.count;
}

static void cheat_msg(const char *text)
{
   runloop_msg_queue_push(text, 1, 180, true);
}

// Asks for the list to be rebuilt, while telling the menu driver not to populate it anew by
// itself.
static void cheat_menu_refresh(void)
{
   bool nonblocking = false;
   menu_entries_control(ENTRIES_REQ_SET_REFRESH, &nonblocking);
   menu_driver_control(MENU_REQ_SET_PREVENT_POPULATE, NULL);
}

// --- The list -----------------------------------------------------------------

static void cheat_snapshot_free(void)
{
   // Zeroing the size together with the pointers makes cheat_search_ready refuse until a new
   // search starts. The match count is left for the caller to settle.
   free(cheat_state.previous_values);
   free(cheat_state.match_bits);
   cheat_state.previous_values = NULL;
   cheat_state.match_bits = NULL;
   cheat_state.search_ready = false;
   cheat_snapshot_size = 0;
}

// Releases only the tables of pointers and sizes. The blocks they point to are the core's memory
// and are not freed here.
static void cheat_blocks_free(void)
{
   free(cheat_state.block_pointers);
   free(cheat_state.block_sizes);
   cheat_state.block_pointers = NULL;
   cheat_state.block_sizes = NULL;
   cheat_state.block_count = 0;
   cheat_state.total_memory_size = 0;
   cheat_state.first_block = NULL;
}

// Frees the texts of the records from this index to the end of the list. The pointers are cleared
// as well, so a second pass over the same records, as after a failed realloc, frees nothing twice.
static void cheat_records_free(unsigned from)
{
   for (unsigned i = from; cheat_state.cheats && i < cheat_state.count; i++)
   {
      free(cheat_state.cheats[i].desc);
      free(cheat_state.cheats[i].code);
      cheat_state.cheats[i].desc = NULL;
      cheat_state.cheats[i].code = NULL;
   }
}

// Texts go before the array that holds their pointers. Clearing memory_ready makes the next frame
// step collect the blocks again before it touches memory.
void cheat_manager_state_free(void)
{
   cheat_records_free(0);
   free(cheat_state.cheats);
   cheat_state.cheats = NULL;
   cheat_state.count = 0;
   cheat_state.capacity = 0;
   cheat_snapshot_free();
   cheat_blocks_free();
   cheat_state.memory_ready = false;
}

// Replaces the list with n fresh records, dropping the blocks and any search too. With n at 0 one
// record is still allocated, so the list pointer is set while the count is 0. When allocation
// fails the list stays empty, which callers detect by comparing the count.
void cheat_manager_alloc(unsigned n)
{
   cheat_manager_state_free();
   cheat_state.search_size = CHEAT_DEFAULT_SEARCH_SIZE;
   cheat_state.cheats = (struct cheat_record *)calloc(n ? n : 1, sizeof(struct cheat_record));
   if (!cheat_state.cheats)
      return;
   for (unsigned i = 0; i < n; i++)
   {
      // Zero would mean no write at all for the count and the same address again for the step, so
      // both start at 1.
      cheat_state.cheats[i].repeat_count = 1;
      cheat_state.cheats[i].repeat_add_to_address = 1;
   }
   cheat_state.count = cheat_state.capacity = n;
}

// Grows or shrinks the list, keeping the records below new_count; the given handler goes only to
// added ones. The array may move, so pointers to records taken earlier are invalid afterwards. On
// failure the whole list is gone, not merely the addition.
bool cheat_manager_realloc(unsigned new_count, unsigned handler)
{
   unsigned old_count = cheat_state.cheats ? cheat_state.count : 0;
   struct cheat_record *cheats = NULL;
   if (!cheat_state.cheats)
      cheats = (struct cheat_record *)calloc(new_count ? new_count : 1, sizeof(*cheats));
   else
   {
      // Texts of the records about to be cut off are freed first, since realloc would lose their
      // pointers.
      cheat_records_free(new_count);
      cheats = (struct cheat_record *)realloc(cheat_state.cheats, (new_count ? new_count : 1) * sizeof(*cheats));
   }
   if (!cheats)
   {
      // The old list is released whole: an empty list is the result.
      cheat_records_free(0);
      // A failed realloc leaves the old array allocated, so it still has to be freed here.
      free(cheat_state.cheats);
      cheat_state.cheats = NULL;
      cheat_state.count = cheat_state.capacity = 0;
      return false;
   }
   for (unsigned i = old_count; i < new_count; i++)
   {
      // Memory added by realloc is not zeroed; without the reset below, the text pointers would
      // hold garbage that is later passed to free.
      struct cheat_record *cheat = &cheats[i];
      *cheat = {};
      cheat->index = i;
      cheat->handler = handler;
      cheat->cheat_type = 1;
      cheat->memory_search_size = CHEAT_DEFAULT_SEARCH_SIZE;
      cheat->repeat_count = 1;
      cheat->repeat_add_to_address = 1;
   }
   cheat_state.cheats = cheats;
   cheat_state.count = cheat_state.capacity = new_count;
   return true;
}

// --- Cheat files ----------------------------------------------------------------

// The numbers of a record as the file names them, in the order they are
// written.
static const struct
{
   const char *name;
   // Where the number lies within struct cheat_record. Loading and saving both go through this
   // table, so a field added here is read and written alike.
   size_t offset;
} cheat_number_fields[] = {
   {"handler", offsetof(struct cheat_record, handler)},
   {"memory_search_size", offsetof(struct cheat_record, memory_search_size)},
   {"cheat_type", offsetof(struct cheat_record, cheat_type)},
   {"value", offsetof(struct cheat_record, value)},
   {"address", offsetof(struct cheat_record, address)},
   {"address_bit_position", offsetof(struct cheat_record, address_bit_position)},
   {"rumble_type", offsetof(struct cheat_record, rumble_type)},
   {"rumble_value", offsetof(struct cheat_record, rumble_value)},
   {"rumble_port", offsetof(struct cheat_record, rumble_port)},
   {"rumble_primary_strength", offsetof(struct cheat_record, rumble_primary_strength)},
   {"rumble_primary_duration", offsetof(struct cheat_record, rumble_primary_duration)},
   {"rumble_secondary_strength", offsetof(struct cheat_record, rumble_secondary_strength)},
   {"rumble_secondary_duration", offsetof(struct cheat_record, rumble_secondary_duration)},
   {"repeat_count", offsetof(struct cheat_record, repeat_count)},
   {"repeat_add_to_value", offsetof(struct cheat_record, repeat_add_to_value)},
   {"repeat_add_to_address", offsetof(struct cheat_record, repeat_add_to_address)},
};

// Reads the field as 32 bits unsigned, so a field listed in the table has to be exactly that wide.
static uint32_t *cheat_number_field(struct cheat_record *cheat, size_t offset)
{
   return (uint32_t *)((char *)cheat + offset);
}

// Unsigned, "0x" hexadecimal and a leading "0" octal; 0 when no number.
static uint32_t cheat_parse_unsigned(const char *text)
{
   char *end = NULL;
   unsigned long value = strtoul(text, &end, 0);
   // Text after the number is ignored, so "12abc" gives 12, while "abc" consumes nothing and gives
   // 0.
   return end == text ? 0 : (uint32_t)value;
}

static bool cheat_parse_bool(const char *text)
{
   // Whatever is not one of these two spellings counts as false, "yes" included.
   return str_equal(text, "true") || str_equal(text, "1");
}

// The file reader's callbacks take no context of their own.
static struct
{
   unsigned count; // what the file's "cheats" says
   unsigned first; // where its cheat 0 goes in the list
} cheat_load;

// First pass over a file: picks out the announced count and ignores the other entries, so that the
// list can be sized before a field is stored.
static void cheat_load_count(const char *key, const char *value)
{
   if (str_equal(key, "cheats"))
      cheat_load.count = cheat_parse_unsigned(value);
}

static void cheat_load_text(char **field, const char *value)
{
   // When a key occurs twice the later text replaces the earlier one, which is freed here.
   free(*field);
   *field = strdup(value);
}

// "cheat<n>_<field>": the digits read with a base prefix (so "010" is
// cheat 8), and the one character after them skipped whatever it is.
static void cheat_load_field(const char *key, const char *value)
{
   if (strncmp(key, "cheat", 5) != 0)
      return;
   // For "cheat12_desc" the digits are "12" and the field is "desc". If the file is appended to a
   // list of 5, first is 5 and the record is number 17.
   const char *after = key + 5;
   char digits[CHEAT_INDEX_DIGITS + 1];
   size_t n = 0;
   while (n < CHEAT_INDEX_DIGITS && after[n] >= '0' && after[n] <= '9')
   {
      digits[n] = after[n];
      n++;
   }
   digits[n] = '\0';
   unsigned long long index = strtoull(digits, NULL, 0) + cheat_load.first;
   // Entries beyond the announced count are dropped, as are keys that end right after the digits,
   // where no separator is left to step over.
   if (index >= cheat_state.count || after[n] == '\0')
      return;
   const char *field = after + n + 1;
   struct cheat_record *cheat = &cheat_state.cheats[index];
   if (str_equal(field, "desc"))
      cheat_load_text(&cheat->desc, value);
   else if (str_equal(field, "code"))
      cheat_load_text(&cheat->code, value);
   else if (str_equal(field, "enable"))
      cheat->enable = cheat_parse_bool(value);
   else if (str_equal(field, "big_endian"))
      cheat->big_endian = cheat_parse_bool(value);
   else
      for (const auto &number : cheat_number_fields)
         if (str_equal(field, number.name))
            *cheat_number_field(cheat, number.offset) = cheat_parse_unsigned(value);
}

// Runs one callback over the file's entries. The parsed file itself is dropped, so what the
// callback stored is the only result besides success.
static bool cheat_load_pass(const char *path, void (*on_entry)(const char *key, const char *value))
{
   const struct config_entry_callback callback = {on_entry};
   struct config_file *file = config_file_load(path, 0, &callback);
   if (!file)
      return false;
   config_file_free(file);
   return true;
}

// Reads the file twice, first for its count and then for its fields, because records must exist
// before they can be filled. A file that cannot be read, announces no cheats or announces too many
// leaves the current list untouched. Appending to an empty list is the same as replacing it.
bool cheat_manager_load(const char *path, bool append)
{
   cheat_load.count = 0;
   if (!cheat_load_pass(path, cheat_load_count) || cheat_load.count == 0)
      return false;
   unsigned pending = cheat_load.count;
   if (pending > CHEAT_FILE_MAX_COUNT)
   {
      log_error("[Cheats]: \"%s\" asks for %u cheats, more than %u: not loaded.\n", path, pending,
                (unsigned)CHEAT_FILE_MAX_COUNT);
      return false;
   }
   if (!cheat_state.cheats)
      cheat_manager_alloc(0);
   unsigned first = 0;
   if (append && cheat_state.count)
   {
      first = cheat_state.count;
      // The sum must not wrap, or the list would shrink instead of growing. A failed realloc has
      // already emptied the old list when false is returned.
      if (pending > UINT32_MAX - first || !cheat_manager_realloc(first + pending, CHEAT_HANDLER_CORE))
         return false;
   }
   else
   {
      cheat_manager_alloc(pending);
      // cheat_manager_alloc returns nothing; a count other than the one asked for is its sign of
      // failure.
      if (cheat_state.count != pending)
         return false;
   }
   // Defaults for fields the file may leave out. Only the records from first on are touched, so in
   // an append the existing cheats keep their state, and a loaded cheat is off unless the file
   // enables it.
   for (unsigned i = first; i < cheat_state.count; i++)
   {
      struct cheat_record *cheat = &cheat_state.cheats[i];
      cheat->index = i;
      cheat->enable = false;
      cheat->big_endian = false;
      cheat->cheat_type = 1;
      cheat->memory_search_size = CHEAT_DEFAULT_SEARCH_SIZE;
   }
   // Has to be set before the second pass, whose callback adds it to each index in the file.
   cheat_load.first = first;
   return cheat_load_pass(path, cheat_load_field);
}

// Builds keys such as "cheat3_desc", the form cheat_load_field takes apart again.
static void cheat_save_text(struct config_file *file, unsigned i, const char *field, const char *value)
{
   char key[CHEAT_KEY_MAX];
   snprintf(key, sizeof(key), "cheat%u_%s", i, field);
   config_file_set_string(file, key, value ? value : "");
}

// Without a folder the path is used as it stands; with one, the name is put together from folder,
// path and the cheat extension. An empty list is refused before a file is opened, so an existing
// file is not replaced by an empty one.
bool cheat_manager_save(const char *path, const char *cheat_folder, bool overwrite)
{
   if (!cheat_state.cheats || cheat_state.count == 0)
      return false;
   char name[PATH_MAX_LENGTH];
   if (!cheat_folder)
      strlcpy(name, path, sizeof(name));
   else
   {
      strlcpy(name, cheat_folder, sizeof(name));
      if (*name)
         path_append_slash(name, sizeof(name));
      strlcat(name, path, sizeof(name));
      strlcat(name, path_fixed_name(PATH_FIXED_EXT_CHT), sizeof(name));
   }
   // Without overwrite the existing file is read first, so keys that are not set below survive in
   // it. When there is none, an empty configuration is started instead.
   struct config_file *file = overwrite ? NULL : config_file_load(name, 0, NULL);
   // Keys of a file read back are changed in place; only a new file may
   // take every key as a new entry.
   bool fresh = !file;
   if (!file)
      file = config_file_load(NULL, 0, NULL);
   if (!file)
      return false;
   file->no_duplicates = fresh;

   config_file_set_int(file, "cheats", (int32_t)cheat_state.count);
   for (unsigned i = 0; i < cheat_state.count; i++)
   {
      struct cheat_record *cheat = &cheat_state.cheats[i];
      // A cheat without a description is saved under its code, so that it still has a name when
      // loaded.
      cheat_save_text(file, i, "desc", !str_is_empty(cheat->desc) ? cheat->desc : cheat->code);
      cheat_save_text(file, i, "code", cheat->code);
      cheat_save_text(file, i, "enable", cheat->enable ? "true" : "false");
      cheat_save_text(file, i, "big_endian", cheat->big_endian ? "true" : "false");
      for (const auto &number : cheat_number_fields)
      {
         // The largest number, 4294967295, takes ten digits and the terminator.
         char value[16];
         snprintf(value, sizeof(value), "%u", (unsigned)*cheat_number_field(cheat, number.offset));
         cheat_save_text(file, i, number.name, value);
      }
   }
   bool written = config_file_write(file, name, true);
   config_file_free(file);
   return written;
}

// Builds the cheat file's path in a folder named after the core, which is created when missing.
// The buffer must hold PATH_MAX_LENGTH characters; it is written only when the result is true.
bool cheat_manager_path(char *out)
{
   const struct settings *settings = config_get_ptr();
   if (!settings || str_is_empty(settings->paths.cheat_database_path))
      return false;
   const char *core_name = runloop_system_info_ptr()->info.core_name;
   const char *cheat_file = path_basename(runloop_global_ptr()->name.cheatfile);
   if (str_is_empty(core_name) || str_is_empty(cheat_file))
      return false;
   path_join(out, settings->paths.cheat_database_path, core_name, PATH_MAX_LENGTH);
   path_append_slash(out, PATH_MAX_LENGTH);
   if (!path_is_directory(out))
      path_mkdir(out);
   strlcat(out, cheat_file, PATH_MAX_LENGTH);
   return true;
}

// --- Cheats through the core ------------------------------------------------------

void cheat_manager_apply_cheats(void)
{
   if (!cheat_state.cheats)
      return;
   // The core is reset first and then given the enabled cheats afresh, so one that was switched
   // off or removed disappears without being named.
   struct core_api_table *core = core_api_table_ptr();
   if (core->cheat_reset)
      core->cheat_reset();
   unsigned index = 0;
   for (unsigned i = 0; i < cheat_state.count; i++)
   {
      const struct cheat_record *cheat = &cheat_state.cheats[i];
      if (!cheat->enable || cheat->handler != CHEAT_HANDLER_CORE)
         continue;
      // An enabled core cheat without a code still takes its number.
      unsigned number = index++;
      // Numbers count the enabled core cheats, not list places: with cheats 0 and 2 on and 1 off,
      // the core receives numbers 0 and 1.
      if (cheat->code && cheat->code[0] && core->cheat_set)
         core->cheat_set(number, true, cheat->code);
   }
   if (cheat_state.count)
   {
      runloop_msg_queue_push(msg_text_get(MSG_APPLYING_CHEAT), 1, 180, true);
      log_info("%s\n", msg_text_get(MSG_APPLYING_CHEAT));
   }
   cheats_active = index != 0;
   cheats_used = cheats_used || cheats_active;
}

// Copies a record for editing. An index past the list leaves the previous working copy in place.
void cheat_manager_working_copy_take(unsigned index)
{
   if (!cheat_state.cheats || index >= cheat_state.count)
      return;
   const struct cheat_record *cheat = &cheat_state.cheats[index];
   cheat_state.working_cheat = *cheat;
   strlcpy(cheat_state.working_desc, cheat->desc ? cheat->desc : "", sizeof(cheat_state.working_desc));
   strlcpy(cheat_state.working_code, cheat->code ? cheat->code : "", sizeof(cheat_state.working_code));
   // The struct copy still points at the list's own texts. Pointing it at the fixed buffers keeps
   // edits out of the list and keeps the copy valid when the list frees its texts.
   cheat_state.working_cheat.desc = cheat_state.working_desc;
   cheat_state.working_cheat.code = cheat_state.working_code;
}

void cheat_manager_toggle_msg(const struct cheat_state *state, unsigned index)
{
   if (!state->cheats || !state->count || index >= state->count)
      return;
   const struct cheat_record *cheat = &state->cheats[index];
   // The code stands in for a missing description, and a cheat with neither is shown by number and
   // state alone.
   const char *what = cheat->desc ? cheat->desc : cheat->code;
   char text[256];
   snprintf(text, sizeof(text), "Cheat: #%u [%s]: %s", index, cheat->enable ? "ON" : "OFF", what ? what : "");
   runloop_msg_queue_push(text, 1, 180, true);
   log_info("%s\n", text);
}

// --- The core's memory ----------------------------------------------------------

// An item size code: bytes per item, bits per item, the value mask.
struct cheat_item
{
   unsigned bytes;
   unsigned bits;
   uint32_t mask;
};

// Codes 0 to 2 split a byte into items of 1, 2 or 4 bits; codes 3 to 5 are items of 1, 2 or 4
// whole bytes, for which bits stays 8.
static struct cheat_item cheat_item_of(unsigned size)
{
   switch (size)
   {
      case 0:
         return {1, 1, 0x1};
      case 1:
         return {1, 2, 0x3};
      case 2:
         return {1, 4, 0xF};
      case 3:
         return {1, 8, 0xFF};
      case 4:
         return {2, 8, 0xFFFF};
      case 5:
         return {4, 8, 0xFFFFFFFF};
      default:
         break;
   }
   // An unknown code is read as a byte but has mask 0, which users of the mask as a divisor must
   // check for.
   return {1, 8, 0};
}

uint32_t cheat_manager_size_max(unsigned size)
{
   return cheat_item_of(size).mask;
}

// The item of bytes bytes at address in the blocks laid end to end; NULL
// when the address lies past them or the item would leave its block.
static uint8_t *cheat_memory_at(uint64_t address, unsigned bytes)
{
   // With blocks of 100 and 50 bytes, address 120 is byte 20 of the second block and 150 lies past
   // the end. Four bytes at 98 would end at 102, outside the first block, and give NULL.
   for (unsigned i = 0; i < cheat_state.block_count; i++)
   {
      uint64_t size = cheat_state.block_sizes[i];
      if (address < size)
         return address + bytes <= size ? cheat_state.block_pointers[i] + address : NULL;
      address -= size;
   }
   return NULL;
}

// The bytes 0x12 0x34 read as 0x1234 in big endian and as 0x3412 otherwise.
static uint32_t cheat_read(const uint8_t *at, unsigned bytes, bool big_endian)
{
   uint32_t value = 0;
   for (unsigned i = 0; i < bytes; i++)
      value |= (uint32_t)at[big_endian ? bytes - 1 - i : i] << (8 * i);
   return value;
}

// The counterpart of cheat_read with the same byte order; bits of the value above the item's width
// are dropped.
static void cheat_write(uint8_t *at, unsigned bytes, bool big_endian, uint32_t value)
{
   for (unsigned i = 0; i < bytes; i++)
      at[big_endian ? bytes - 1 - i : i] = (uint8_t)(value >> (8 * i));
}

static bool cheat_blocks_add(uint8_t *pointer, size_t size)
{
   // Keeps the total within 32 bits, which the unsigned positions and snapshot offsets rely on.
   if (size > UINT32_MAX - cheat_state.total_memory_size)
      return false;
   unsigned n = cheat_state.block_count;
   uint8_t **pointers = (uint8_t **)realloc(cheat_state.block_pointers, (n + 1) * sizeof(*pointers));
   // Each array is stored as soon as it has grown, because realloc may have released the old one.
   // The count rises only after both succeeded, so a failure leaves a usable table with its old
   // length.
   if (pointers)
      cheat_state.block_pointers = pointers;
   size_t *sizes = (size_t *)realloc(cheat_state.block_sizes, (n + 1) * sizeof(*sizes));
   if (sizes)
      cheat_state.block_sizes = sizes;
   if (!pointers || !sizes)
      return false;
   pointers[n] = pointer;
   sizes[n] = size;
   cheat_state.block_count = n + 1;
   cheat_state.total_memory_size += (unsigned)size;
   if (n == 0)
      cheat_state.first_block = pointer;
   return true;
}

// Calls visit (position, the item there or NULL when it would leave its
// block) for every item position of the searchable memory, in order.
template <typename Visit> static void cheat_each_position(unsigned bytes, Visit visit)
{
   uint64_t base = 0;
   for (unsigned b = 0; b < cheat_state.block_count; b++)
   {
      uint64_t size = cheat_state.block_sizes[b];
      // Positions are multiples of the item size counted from the start of all memory, not of the
      // block. With 4-byte items and a first block of 6 bytes, positions 0 and 4 fall in it, the
      // latter as NULL since it would end at 8; the second block starts at position 8, its byte 2.
      uint64_t p = (base + bytes - 1) / bytes * bytes;
      for (; p < base + size; p += bytes)
         visit((unsigned)p, p + bytes <= base + size ? cheat_state.block_pointers[b] + (p - base) : NULL);
      base += size;
   }
}

// Whether item j of the byte at p (for bits below 8) or the item at p
// still matches.
static bool cheat_is_match(unsigned p, unsigned j, const struct cheat_item &item)
{
   // For whole-byte and wider items the first byte alone decides; cheat_clear_match clears the
   // item's other bytes along with it.
   if (item.bits == 8)
      return cheat_state.match_bits[p] != 0;
   // One bit of match_bits stands for one bit of memory: item 1 of 4 bits is tested with 0xF0.
   return (cheat_state.match_bits[p] & (item.mask << (j * item.bits))) != 0;
}

// Call it only for an item that still matches: the count drops on each call, whether or not a bit
// changed.
static void cheat_clear_match(unsigned p, unsigned j, const struct cheat_item &item)
{
   if (item.bits == 8)
   {
      // The bound matters for an item crossing the very end of memory, whose last bytes have no
      // entry in match_bits.
      for (unsigned i = 0; i < item.bytes && p + i < cheat_snapshot_size; i++)
         cheat_state.match_bits[p + i] = 0;
   }
   else
      cheat_state.match_bits[p] &= (uint8_t) ~(item.mask << (j * item.bits));
   if (cheat_state.match_count)
      cheat_state.match_count--;
}

static unsigned cheat_items_per_position(const struct cheat_item &item)
{
   // A byte holds four items of 2 bits, for instance; wider items come one to a position.
   return item.bits < 8 ? 8 / item.bits : 1;
}

// Copies the blocks end to end in table order, so that offset p in the snapshot is the same byte
// as address p. The snapshot must have been made for the present total.
static void cheat_snapshot_take(void)
{
   unsigned offset = 0;
   for (unsigned b = 0; b < cheat_state.block_count; b++)
   {
      memcpy(cheat_state.previous_values + offset, cheat_state.block_pointers[b], cheat_state.block_sizes[b]);
      offset += (unsigned)cheat_state.block_sizes[b];
   }
}

// Begins a search in which each readable item matches. The previous search is released first, so a
// failed allocation leaves no search at all.
static bool cheat_search_start(void)
{
   cheat_snapshot_free();
   unsigned total = cheat_state.total_memory_size;
   cheat_state.previous_values = (uint8_t *)calloc(total, 1);
   cheat_state.match_bits = (uint8_t *)calloc(total, 1);
   if (!cheat_state.previous_values || !cheat_state.match_bits)
   {
      cheat_snapshot_free();
      cheat_msg(msg_text_get(MSG_CHEAT_INIT_FAIL));
      return false;
   }
   cheat_snapshot_size = total;
   memset(cheat_state.match_bits, 0xFF, total);
   // An item that would cross into the next block can be neither read nor
   // written: it is no match from the start.
   struct cheat_item item = cheat_item_of(cheat_state.search_size);
   unsigned matches = 0;
   cheat_each_position(item.bytes, [&](unsigned p, uint8_t *at) {
      if (!at)
         for (unsigned i = 0; i < item.bytes && p + i < total; i++)
            cheat_state.match_bits[p + i] = 0;
      else
         matches += cheat_items_per_position(item);
   });
   // With 4-byte items in a single block of 6 bytes, position 0 counts and position 4 does not;
   // its bytes 4 and 5 were cleared, and the count is 1.
   cheat_state.match_count = matches;
   cheat_snapshot_take();
   cheat_state.search_ready = true;
   return true;
}

// Collects the core's memory anew and, when asked, starts a search over it. Without start_search a
// running search is kept as long as the total size is unchanged. On an early return memory_ready
// remains false, which callers test since there is no result.
void cheat_manager_search_init(bool start_search, bool keep_menu)
{
   cheat_blocks_free();
   cheat_state.memory_ready = false;
   const struct system_record *system = runloop_system_info_ptr();
   for (unsigned i = 0; i < system->memory_map.num_descriptors; i++)
   {
      const struct kelo_memory_descriptor *d = &system->memory_map.descriptors[i].core;
      // Descriptors without a pointer or a length are passed over. A block that cannot be added
      // ends the loop, and those already collected are used.
      if ((d->flags & KELO_MEMDESC_SYSTEM_RAM) && d->ptr && d->len && !cheat_blocks_add((uint8_t *)d->ptr, d->len))
         break;
   }
   // Only a core whose memory map yields no system RAM is asked through the older size and data
   // calls.
   if (cheat_state.block_count == 0)
   {
      struct core_api_table *core = core_api_table_ptr();
      size_t size = core->get_memory_size ? core->get_memory_size(KELO_MEMORY_SYSTEM_RAM) : 0;
      if (size == 0)
         return;
      void *data = core->get_memory_data ? core->get_memory_data(KELO_MEMORY_SYSTEM_RAM) : NULL;
      if (!data || !cheat_blocks_add((uint8_t *)data, size))
      {
         cheat_blocks_free();
         return;
      }
   }
   if (start_search)
   {
      if (!cheat_search_start())
         return;
   }
   else if (cheat_state.match_bits && cheat_snapshot_size != cheat_state.total_memory_size)
   {
      // The memory changed size under a running search.
      cheat_snapshot_free();
      cheat_state.match_count = 0;
   }
   cheat_state.memory_ready = true;
   cheat_msg(msg_text_get(MSG_CHEAT_INIT_SUCCESS));
   if (!keep_menu)
      cheat_menu_refresh();
}

// --- Searching ------------------------------------------------------------------

static bool cheat_search_ready(void)
{
   // Besides the arrays being there, their size must equal the present total, or positions in the
   // blocks could run past the snapshot.
   return cheat_state.block_count && cheat_state.previous_values && cheat_state.match_bits &&
          cheat_snapshot_size == cheat_state.total_memory_size;
}

// Mode 0 compares with the value typed in, the others with the item's value in the snapshot. An
// unknown mode matches nothing, so a search with it removes all matches.
static bool cheat_compare(unsigned mode, uint32_t now, uint32_t before)
{
   switch (mode)
   {
      case 0:
         return now == cheat_state.exact_value;
      case 1:
         return now < before;
      case 2:
         return now <= before;
      case 3:
         return now > before;
      case 4:
         return now >= before;
      case 5:
         return now == before;
      case 6:
         return now != before;
      case 7:
         // The sum is formed in 32 bits and not cut to the item's width: a byte that was 255 with
         // 1 added is compared with 256.
         return now == before + cheat_state.eqplus_value;
      case 8:
         return now == before - cheat_state.eqminus_value;
      default:
         break;
   }
   return false;
}

// Narrows the matches: items that fail the comparison are removed and none comes back until a new
// search is started.
void cheat_manager_search(unsigned mode)
{
   if (!cheat_search_ready())
   {
      cheat_msg(msg_text_get(MSG_CHEAT_SEARCH_NOT_INITIALIZED));
      return;
   }
   struct cheat_item item = cheat_item_of(cheat_state.search_size);
   bool big_endian = cheat_state.search_big_endian;
   cheat_each_position(item.bytes, [&](unsigned p, uint8_t *at) {
      uint32_t now = at ? cheat_read(at, item.bytes, big_endian) : 0;
      uint32_t before = at ? cheat_read(cheat_state.previous_values + p, item.bytes, big_endian) : 0;
      for (unsigned j = 0; j < cheat_items_per_position(item); j++)
      {
         if (!cheat_is_match(p, j, item))
            continue;
         // Moves the item down to bit 0 before comparing: the byte 0xA5 holds the 4-bit items 5
         // for j = 0 and 0xA for j = 1.
         uint32_t now_j = (now >> (j * item.bits)) & item.mask;
         uint32_t before_j = (before >> (j * item.bits)) & item.mask;
         if (!at || !cheat_compare(mode, now_j, before_j))
            cheat_clear_match(p, j, item);
      }
   });
   // Taken only after the whole comparison, so that the next search compares with the memory as it
   // was at this one.
   cheat_snapshot_take();
   char text[CHEAT_MSG_MAX];
   // The message text is itself the format, so its conversion has to suit one unsigned number.
   snprintf(text, sizeof(text), msg_text_get(MSG_CHEAT_SEARCH_FOUND_MATCHES), cheat_state.match_count);
   cheat_msg(text);
   cheat_menu_refresh();
}

// The settings' ok actions, one mode each.
#define CHEAT_SEARCH_OK(name, mode)        \
   int name(struct setting_record *, bool) \
   {                                       \
      cheat_manager_search(mode);          \
      return 0;                            \
   }
// The numbers are the cases of cheat_compare and have to change together with them.
CHEAT_SEARCH_OK(cheat_search_exact, 0)
CHEAT_SEARCH_OK(cheat_search_lt, 1)
CHEAT_SEARCH_OK(cheat_search_lte, 2)
CHEAT_SEARCH_OK(cheat_search_gt, 3)
CHEAT_SEARCH_OK(cheat_search_gte, 4)
CHEAT_SEARCH_OK(cheat_search_eq, 5)
CHEAT_SEARCH_OK(cheat_search_neq, 6)
CHEAT_SEARCH_OK(cheat_search_eqplus, 7)
CHEAT_SEARCH_OK(cheat_search_eqminus, 8)

bool cheat_manager_append_code(unsigned size, unsigned address, unsigned mask, bool big_endian, unsigned value)
{
   // The added record is the last one and starts disabled, with the defaults of
   // cheat_manager_realloc. If growing fails, the existing cheats are lost too.
   if (!cheat_manager_realloc(cheat_state.count + 1, CHEAT_HANDLER_FRONTEND))
      return false;
   struct cheat_record *cheat = &cheat_state.cheats[cheat_state.count - 1];
   cheat->address = address;
   // Holds a mask of the selected bits, not a bit number; cheat_write_repeats uses it that way.
   cheat->address_bit_position = mask;
   cheat->memory_search_size = size;
   cheat->value = value;
   cheat->big_endian = big_endian;
   return true;
}

// The item's mask inside its byte, 255 for whole bytes and wider items.
static unsigned cheat_match_mask(unsigned j, const struct cheat_item &item)
{
   // Item 1 of 4 bits gives 0xF0, and item 3 of 2 bits gives 0xC0.
   return item.bits < 8 ? item.mask << (j * item.bits) : 0xFF;
}

// Turns the remaining matches into front end cheats. They stay in the search, so a second call
// would add them again.
void cheat_manager_add_matches(void)
{
   if (!cheat_search_ready())
      return;
   // Checked before anything is added, so it is all or nothing: 90 cheats and 10 matches pass, an
   // eleventh match refuses them all. The sum is made in 64 bits so it cannot wrap.
   if ((uint64_t)cheat_state.count + cheat_state.match_count > CHEAT_MAX_AFTER_MATCHES)
   {
      cheat_msg(msg_text_get(MSG_CHEAT_SEARCH_ADDED_MATCHES_TOO_MANY));
      return;
   }
   struct cheat_item item = cheat_item_of(cheat_state.search_size);
   bool big_endian = cheat_state.search_big_endian;
   // The walk over positions cannot be broken off, so after a failure this flag makes the
   // remaining visits do nothing. It also keeps them from filling the list that the failure
   // emptied.
   bool failed = false;
   cheat_each_position(item.bytes, [&](unsigned p, uint8_t *at) {
      for (unsigned j = 0; at && !failed && j < cheat_items_per_position(item); j++)
         if (cheat_is_match(p, j, item) &&
             !cheat_manager_append_code(cheat_state.search_size, p, cheat_match_mask(j, item), big_endian,
                                        cheat_read(at, item.bytes, big_endian)))
            failed = true;
   });
   if (failed)
   {
      cheat_msg(msg_text_get(MSG_CHEAT_SEARCH_ADDED_MATCHES_FAIL));
      return;
   }
   char text[CHEAT_MSG_MAX];
   snprintf(text, sizeof(text), msg_text_get(MSG_CHEAT_SEARCH_ADDED_MATCHES_SUCCESS), cheat_state.match_count);
   cheat_msg(text);
   cheat_menu_refresh();
}

// Browsing reads the item at the given address; the other actions work on the match with the given
// index, counted in address order. Output pointers may be NULL, and an early return leaves the
// outputs as they were. Browsing also needs at least one match left.
void cheat_manager_match_action(enum cheat_match_action_type action, unsigned match_index, unsigned *address,
                                unsigned *address_mask, unsigned *prev_value, unsigned *curr_value)
{
   if (cheat_state.match_count == 0 || match_index >= cheat_state.match_count || cheat_state.block_count == 0)
      return;
   struct cheat_item item = cheat_item_of(cheat_state.search_size);
   bool big_endian = cheat_state.search_big_endian;
   if (action == CHEAT_MATCH_ACTION_TYPE_BROWSE)
   {
      uint8_t *at = address ? cheat_memory_at(*address, item.bytes) : NULL;
      if (!at)
         return;
      bool snapshot = cheat_search_ready();
      if (curr_value)
         *curr_value = cheat_read(at, item.bytes, big_endian);
      // Without a snapshot of the present size there is no earlier value, and 0 is reported.
      if (prev_value)
         *prev_value = snapshot ? cheat_read(cheat_state.previous_values + *address, item.bytes, big_endian) : 0;
      return;
   }
   if (!cheat_search_ready())
      return;
   unsigned number = 0;
   bool done = false;
   cheat_each_position(item.bytes, [&](unsigned p, uint8_t *at) {
      for (unsigned j = 0; at && !done && j < cheat_items_per_position(item); j++)
      {
         // The number rises only for items that match, since the first test cuts the expression
         // short. Deleting match 2 therefore makes the old match 3 the new match 2.
         if (!cheat_is_match(p, j, item) || number++ != match_index)
            continue;
         // Stops the later visits; without it, deleting would go on to test items after the one
         // acted on.
         done = true;
         uint32_t now = cheat_read(at, item.bytes, big_endian);
         uint32_t before = cheat_read(cheat_state.previous_values + p, item.bytes, big_endian);
         // Viewing reports the item's value moved down to bit 0, while copying passes the whole
         // byte for small items, whose mask later selects the bits to write.
         switch (action)
         {
            case CHEAT_MATCH_ACTION_TYPE_VIEW:
               if (address)
                  *address = p;
               if (address_mask)
                  *address_mask = cheat_match_mask(j, item);
               if (prev_value)
                  *prev_value = (before >> (j * item.bits)) & item.mask;
               if (curr_value)
                  *curr_value = (now >> (j * item.bits)) & item.mask;
               break;
            case CHEAT_MATCH_ACTION_TYPE_DELETE:
               cheat_clear_match(p, j, item);
               cheat_msg(msg_text_get(MSG_CHEAT_SEARCH_DELETE_MATCH_SUCCESS));
               break;
            case CHEAT_MATCH_ACTION_TYPE_COPY:
               cheat_msg(msg_text_get(
                  cheat_manager_append_code(cheat_state.search_size, p, cheat_match_mask(j, item), big_endian, now)
                     ? MSG_CHEAT_SEARCH_ADD_MATCH_SUCCESS
                     : MSG_CHEAT_SEARCH_ADD_MATCH_FAIL));
               break;
            default:
               break;
         }
      }
   });
}

int cheat_create_option(struct setting_record *, bool)
{
   cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_COPY, cheat_state.match_index, NULL, NULL, NULL, NULL);
   return 0;
}

int cheat_delete_option(struct setting_record *, bool)
{
   cheat_manager_match_action(CHEAT_MATCH_ACTION_TYPE_DELETE, cheat_state.match_index, NULL, NULL, NULL, NULL);
   // One match fewer means one row fewer, so the list has to be rebuilt.
   cheat_menu_refresh();
   return 0;
}

// --- The front end's own cheats ---------------------------------------------------

static void cheat_skip(struct cheat_record *cheat, unsigned i, uint64_t address)
{
   // The frame step meets the same bad address each time, so the warning is given once per cheat.
   if (cheat->skip_logged)
      return;
   cheat->skip_logged = true;
   log_warn("[Cheats]: Cheat #%u skips address %llu: its item lies outside the core's memory.\n", i,
            (unsigned long long)address);
}

// Types 1 to 4 compare with the value at the previous step, 5 to 8 with the fixed rumble_value,
// and 9 and 10 look for a change by exactly that amount. Other types do not trigger.
static bool cheat_rumble_triggered(const struct cheat_record *cheat, uint32_t now)
{
   uint32_t before = cheat->rumble_previous;
   uint32_t value = cheat->rumble_value;
   switch (cheat->rumble_type)
   {
      case 1:
         return now != before;
      case 2:
         return now == before;
      case 3:
         return now > before;
      case 4:
         return now < before;
      case 5:
         return now == value;
      case 6:
         return now != value;
      case 7:
         return now < value;
      case 8:
         return now > value;
      case 9:
         return now == before + value;
      case 10:
         return now == before - value;
      default:
         break;
   }
   return false;
}

// Repeats the strength at each step until the end time. The first step after it sends a single 0
// and clears the time, so a motor at rest is left alone from then on.
static void cheat_rumble_motor(unsigned port, enum kelo_rumble_effect effect, uint32_t strength, uint64_t now,
                               uint64_t *until)
{
   if (now < *until)
      input_driver_set_rumble_state(port, effect, (uint16_t)strength);
   else if (*until)
   {
      input_driver_set_rumble_state(port, effect, 0);
      *until = 0;
   }
}

static void cheat_rumble_step(struct cheat_record *cheat, uint32_t now_value)
{
   if (cheat->rumble_type == 0)
      return;
   // Compared before rumble_previous is overwritten, and stored even during the warm-up, so that
   // the first step allowed to rumble compares with a recent value.
   bool triggered = cheat_rumble_triggered(cheat, now_value);
   cheat->rumble_previous = now_value;
   // A memory value is not yet settled while the content starts.
   if (cheat->rumble_warmup <= CHEAT_RUMBLE_WARMUP)
   {
      // Counting from 0, the steps that find 0 to 300 here only record the value; the one that
      // finds 301 is the first that may rumble.
      cheat->rumble_warmup++;
      return;
   }
   uint64_t now = (uint64_t)runloop_now();
   if (triggered)
   {
      // A new trigger during a rumble starts both durations over. A duration of 200 ends 200000
      // units of runloop_now later.
      cheat->rumble_primary_until = now + (uint64_t)cheat->rumble_primary_duration * 1000;
      cheat->rumble_secondary_until = now + (uint64_t)cheat->rumble_secondary_duration * 1000;
      input_driver_set_rumble_state(cheat->rumble_port, KELO_RUMBLE_STRONG, (uint16_t)cheat->rumble_primary_strength);
      input_driver_set_rumble_state(cheat->rumble_port, KELO_RUMBLE_WEAK, (uint16_t)cheat->rumble_secondary_strength);
   }
   cheat_rumble_motor(cheat->rumble_port, KELO_RUMBLE_STRONG, cheat->rumble_primary_strength, now,
                      &cheat->rumble_primary_until);
   cheat_rumble_motor(cheat->rumble_port, KELO_RUMBLE_WEAK, cheat->rumble_secondary_strength, now,
                      &cheat->rumble_secondary_until);
}

// Writes value at the cheat's item, then at each repeat's. Whole-byte and
// wider items step as the cheat says: the value by repeat_add_to_value
// (modulo the value mask, so 255 for bytes), the address by
// repeat_add_to_address items. Items of 1, 2 or 4 bits keep their bit
// mask: each repeat writes the same selected bits of the byte
// repeat_add_to_address bytes on, its item value raised by
// repeat_add_to_value and wrapped within those bits, so that nothing
// outside the selected bits is ever written. Repeats stop after one pass
// over the whole memory, however many a file asks for.
static void cheat_write_repeats(struct cheat_record *cheat, unsigned i, const struct cheat_item &item, uint32_t value)
{
   // Not zero here: the caller has already found the cheat's item inside a block, so the remainder
   // taken below is defined.
   uint64_t total = cheat_state.total_memory_size;
   uint32_t repeats = cheat->repeat_count < total ? cheat->repeat_count : (uint32_t)total;
   uint8_t selected = (uint8_t)cheat->address_bit_position;
   // Finds the lowest selected bit: 4 for the mask 0xF0. With no bit selected it ends at 8, and
   // the value becomes 0 below instead of being shifted.
   unsigned shift = 0;
   while (shift < 8 && !(selected & (1u << shift)))
      shift++;
   uint64_t address = cheat->address;
   for (uint32_t r = 0; r < repeats; r++)
   {
      uint8_t *at = cheat_memory_at(address, item.bytes);
      if (!at)
         cheat_skip(cheat, i, address);
      else if (item.bits < 8)
         *at = (uint8_t)((*at & ~selected) | (value & selected));
      else if (item.bytes == 1)
         *at = (uint8_t)value;
      else
         cheat_write(at, item.bytes, cheat->big_endian, value);

      // With the mask 0xF0 and 1 to add, 0x30 becomes 0x40 and 0xF0 wraps to 0. For a byte, 250
      // plus 10 is 260, and modulo 255 that leaves 5. An unknown size has mask 0 and keeps its
      // value, which avoids dividing by zero.
      if (item.bits < 8)
         value = shift < 8 ? (((value >> shift) + cheat->repeat_add_to_value) & item.mask) << shift : 0;
      else if (item.mask)
         value = (value + cheat->repeat_add_to_value) % item.mask;
      // Runs on from the end of memory to its start: in 65536 bytes, 2 items of 2 bytes on from
      // 65534 is address 2. The 64-bit product cannot overflow.
      address = (address + (uint64_t)cheat->repeat_add_to_address * item.bytes) % total;
   }
}

// Runs the enabled front end cheats in list order. Types 1 to 3 write memory; types 4 to 7 write
// nothing and decide whether the next such cheat runs, so the order of the list carries meaning.
void cheat_manager_frame_step(void)
{
   bool run_next = true;
   for (unsigned i = 0; cheat_state.cheats && i < cheat_state.count; i++)
   {
      struct cheat_record *cheat = &cheat_state.cheats[i];
      if (cheat->handler != CHEAT_HANDLER_FRONTEND || !cheat->enable)
         continue;
      // Collects the memory on first need, without starting a search. While the core offers none,
      // the step ends here and tries again the next time.
      if (!cheat_state.memory_ready)
      {
         cheat_manager_search_init(false, false);
         if (!cheat_state.memory_ready)
            return;
      }
      // A failed condition skips one cheat, and the one after runs again. Disabled and core cheats
      // were passed over above and do not use up the skip. A skipped cheat is not evaluated, so a
      // condition among them has no effect.
      if (!run_next)
      {
         run_next = true;
         continue;
      }
      struct cheat_item item = cheat_item_of(cheat->memory_search_size);
      uint8_t *at = cheat_memory_at(cheat->address, item.bytes);
      if (!at)
      {
         // A condition whose address is invalid is passed over as well, and the cheat after it
         // runs.
         cheat_skip(cheat, i, cheat->address);
         continue;
      }
      uint32_t now = item.bytes == 1 ? *at : cheat_read(at, item.bytes, cheat_state.search_big_endian);
      // Comes before the type is looked at, so conditions and cheats that write nothing can rumble
      // too, and the value judged is the one before this cheat's write.
      cheat_rumble_step(cheat, now);
      uint32_t value = cheat->value;
      switch (cheat->cheat_type)
      {
         case 1:
            break;
         case 2:
            // Builds on what memory holds now, so it adds up over steps: 10 with a value of 5
            // becomes 15, then 20 if the core leaves it alone.
            value = now + cheat->value;
            break;
         case 3:
            value = now - cheat->value;
            break;
         case 4:
            // Inside the switch, continue moves on to the next cheat in the list, so a condition
            // never reaches the write below.
            run_next = now == cheat->value;
            continue;
         case 5:
            run_next = now != cheat->value;
            continue;
         case 6:
            // Passes when memory is above the cheat's value: 7 against 5 lets the next cheat run,
            // 5 against 5 does not.
            run_next = cheat->value < now;
            continue;
         case 7:
            run_next = cheat->value > now;
            continue;
         default:
            // Other types write nothing and leave run_next true.
            continue;
      }
      cheat_write_repeats(cheat, i, item, value);
   }
}

// Rewrites the current content's cheat file from the list as a whole. Nothing happens when no path
// can be formed or the list is empty.
void cheat_manager_save_current(void)
{
   char path[PATH_MAX_LENGTH];
   if (cheat_manager_path(path))
      cheat_manager_save(path, NULL, true);
}
