/*
 * Turns a MessagePack stream into a tree of values, and frees, searches and compares such trees.
 * Reading keeps an explicit stack of empty slots in a msgpack_dom_builder: the reader's callbacks
 * take the top slot and fill it, and a map or array pushes a slot for each of its members.
 * msgpack_dom_read works out how many bytes remain and hands over to msgpack_dom_read_within,
 * which starts the stack with the caller's value. After a failure that value still holds what was
 * read, so the caller frees it with msgpack_dom_value_free either way.
 */
#include "database/msgpack_dom.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

// The slot the next value fills. Every value read fills one waiting slot,
// and a container pushes one for each member it will read, so the stack
// cannot run dry; the check stands because the bytes are outside input.
static struct msgpack_dom_value *msgpack_dom_take(struct msgpack_dom_builder *builder, unsigned *level)
{
   // top is the index of the last waiting slot, so -1 means that none waits. slots and levels run
   // in parallel.
   if (builder->top < 0)
      return NULL;
   *level = builder->levels[builder->top];
   return builder->slots[builder->top--];
}

// The next slot, given the type of a scalar.
static struct msgpack_dom_value *msgpack_dom_scalar(void *context, enum msgpack_dom_type type)
{
   unsigned level;
   struct msgpack_dom_value *slot = msgpack_dom_take((struct msgpack_dom_builder *)context, &level);
   // The level is of no use to a scalar, which has no members to pass it on to.
   if (slot)
      slot->type = type;
   return slot;
}

static int msgpack_dom_read_nil(void *context)
{
   return msgpack_dom_scalar(context, MSGPACK_DOM_NIL) ? 0 : MSGPACK_ERROR_BAD_COUNT;
}

static int msgpack_dom_read_bool(int value, void *context)
{
   struct msgpack_dom_value *slot = msgpack_dom_scalar(context, MSGPACK_DOM_BOOL);
   if (!slot)
      return MSGPACK_ERROR_BAD_COUNT;
   slot->val.bool_ = value;
   return 0;
}

// Signed and unsigned numbers keep separate types, so an int 5 and a uint 5 are unequal to
// msgpack_dom_value_cmp.
static int msgpack_dom_read_int(int64_t value, void *context)
{
   struct msgpack_dom_value *slot = msgpack_dom_scalar(context, MSGPACK_DOM_INT);
   if (!slot)
      return MSGPACK_ERROR_BAD_COUNT;
   slot->val.int_ = value;
   return 0;
}

static int msgpack_dom_read_uint(uint64_t value, void *context)
{
   struct msgpack_dom_value *slot = msgpack_dom_scalar(context, MSGPACK_DOM_UINT);
   if (!slot)
      return MSGPACK_ERROR_BAD_COUNT;
   slot->val.uint_ = value;
   return 0;
}

// Takes ownership of the buffer: it ends up in the tree, or is freed here when no slot waits.
// Strings and binaries share the same storage in the value and differ in type alone.
static int msgpack_dom_read_bytes(char *buffer, uint32_t length, void *context, enum msgpack_dom_type type)
{
   struct msgpack_dom_value *slot = msgpack_dom_scalar(context, type);
   if (!slot)
   {
      free(buffer);
      return MSGPACK_ERROR_BAD_COUNT;
   }
   slot->val.string.len = length;
   slot->val.string.buff = buffer;
   return 0;
}

static int msgpack_dom_read_string(char *buffer, uint32_t length, void *context)
{
   return msgpack_dom_read_bytes(buffer, length, context, MSGPACK_DOM_STRING);
}

static int msgpack_dom_read_bin(void *buffer, uint32_t length, void *context)
{
   return msgpack_dom_read_bytes((char *)buffer, length, context, MSGPACK_DOM_BINARY);
}

static int msgpack_dom_start(uint32_t count, void *context, bool map)
{
   struct msgpack_dom_builder *builder = (struct msgpack_dom_builder *)context;
   unsigned level;
   struct msgpack_dom_value *slot = msgpack_dom_take(builder, &level);
   if (!slot)
      return MSGPACK_ERROR_BAD_COUNT;
   // The root has level 0, so MSGPACK_MAX_DEPTH containers may nest. This also bounds the
   // recursion when such a tree is freed or compared. The slot already taken is still nil and
   // needs no undoing.
   if (level >= MSGPACK_MAX_DEPTH)
      return MSGPACK_ERROR_TOO_DEEP;
   // Widened before doubling, because a pair count above 2147483647 would overflow 32 bits.
   size_t members = map ? (size_t)count * 2 : count;
   // With the root taken top is -1 and the whole stack is free; a map of 3 pairs needs 6 slots.
   // Testing before calloc means a huge count in a few bytes of input fails without allocating for
   // it.
   if (members > (size_t)(MSGPACK_DOM_BUILDER_SLOTS - 1 - builder->top))
      return MSGPACK_ERROR_NO_MEMORY;
   // The storage is zeroed, so a tree cut short frees cleanly: members not
   // yet read are nil.
   void *items = NULL;
   // An empty container keeps a NULL items pointer, which free accepts.
   if (count)
   {
      items = calloc(count, map ? sizeof(struct msgpack_dom_pair) : sizeof(struct msgpack_dom_value));
      if (!items)
         return MSGPACK_ERROR_NO_MEMORY;
   }
   // Members go on top of the slots already waiting, so a nested container is completed before its
   // parent's next member is read.
   uint8_t member_level = (uint8_t)(level + 1);
   if (map)
   {
      slot->type = MSGPACK_DOM_MAP;
      slot->val.map.len = count;
      slot->val.map.items = (struct msgpack_dom_pair *)items;
      // The key is pushed last and so taken first, as the stream has it before its value. Pairs
      // are taken from the highest index down: reading a:1, b:2 fills items[1] and then items[0].
      // For a repeated key the lookup therefore finds the pair read last.
      for (uint32_t i = 0; i < count; i++)
      {
         builder->slots[++builder->top] = &slot->val.map.items[i].value;
         builder->levels[builder->top] = member_level;
         builder->slots[++builder->top] = &slot->val.map.items[i].key;
         builder->levels[builder->top] = member_level;
      }
   }
   else
   {
      slot->type = MSGPACK_DOM_ARRAY;
      slot->val.array.len = count;
      slot->val.array.items = (struct msgpack_dom_value *)items;
      // Filled from the highest index down as well: the first element read lands in items[count -
      // 1].
      for (uint32_t i = 0; i < count; i++)
      {
         builder->slots[++builder->top] = &slot->val.array.items[i];
         builder->levels[builder->top] = member_level;
      }
   }
   return 0;
}

static int msgpack_dom_read_map_start(uint32_t pairs, void *context)
{
   return msgpack_dom_start(pairs, context, true);
}

static int msgpack_dom_read_array_start(uint32_t items, void *context)
{
   return msgpack_dom_start(items, context, false);
}

// C++ wants these initializers in the order in which the struct declares its members.
static const struct msgpack_read_callbacks msgpack_dom_callbacks = {
   .read_nil = msgpack_dom_read_nil,
   .read_bool = msgpack_dom_read_bool,
   .read_int = msgpack_dom_read_int,
   .read_uint = msgpack_dom_read_uint,
   .read_string = msgpack_dom_read_string,
   .read_bin = msgpack_dom_read_bin,
   .read_map_start = msgpack_dom_read_map_start,
   .read_array_start = msgpack_dom_read_array_start,
};

int msgpack_dom_read_within(data_stream *stream, uint64_t *left, struct msgpack_dom_value *out)
{
   memset(out, 0, sizeof(*out));
   struct msgpack_dom_builder builder;
   int rc;
   // While the root slot still waits, the bytes read were type bytes that
   // yield nothing; the next byte starts the value.
   do
   {
      // A root that was filled leaves top at -1 and ends the loop. The slot's address is tested
      // too, because the members of a root container reuse index 0. left carries over between
      // passes, so skipped bytes count against it.
      builder.top = 0;
      builder.slots[0] = out;
      builder.levels[0] = 0;
      rc = msgpack_read_within(stream, left, &msgpack_dom_callbacks, &builder);
   } while (rc >= 0 && builder.top == 0 && builder.slots[0] == out);
   // Only negative codes are errors; callers see success as 0.
   return rc < 0 ? rc : 0;
}

int msgpack_dom_read(data_stream *stream, struct msgpack_dom_value *out)
{
   // Done before the stream is asked for anything, so that out can be freed even after -EIO.
   memset(out, 0, sizeof(*out));
   int64_t size = data_stream_get_size(stream);
   int64_t position = data_stream_tell(stream);
   if (size < 0 || position < 0)
      return -EIO;
   // At position 16 of 100 bytes, 84 are left. A position past the end gives 0 instead of a
   // wrapped, enormous count.
   uint64_t left = position < size ? (uint64_t)(size - position) : 0;
   return msgpack_dom_read_within(stream, &left, out);
}

// Frees what the value owns but not the value itself, which may be a local variable or lie inside
// its parent's items.
void msgpack_dom_value_free(struct msgpack_dom_value *value)
{
   if (!value)
      return;
   switch (value->type)
   {
      case MSGPACK_DOM_STRING:
      case MSGPACK_DOM_BINARY:
         // Binaries are freed through the string member, the one msgpack_dom_read_bytes stored
         // them with.
         free(value->val.string.buff);
         break;
      case MSGPACK_DOM_MAP:
         for (uint32_t i = 0; i < value->val.map.len; i++)
         {
            // Members go before the array, which is the only way to reach them.
            msgpack_dom_value_free(&value->val.map.items[i].key);
            msgpack_dom_value_free(&value->val.map.items[i].value);
         }
         free(value->val.map.items);
         break;
      case MSGPACK_DOM_ARRAY:
         for (uint32_t i = 0; i < value->val.array.len; i++)
            msgpack_dom_value_free(&value->val.array.items[i]);
         free(value->val.array.items);
         break;
      default:
         break;
   }
   // The value becomes nil, so freeing it again does nothing.
   memset(value, 0, sizeof(*value));
}

const struct msgpack_dom_value *msgpack_dom_value_map_value(const struct msgpack_dom_value *map,
                                                            const struct msgpack_dom_value *key)
{
   if (!map || !key || map->type != MSGPACK_DOM_MAP)
      return NULL;
   // A linear search for the first equal key; type counts, so a string key does not find a binary
   // one. The result points into the map and lasts as long as the map does.
   for (uint32_t i = 0; i < map->val.map.len; i++)
      if (msgpack_dom_value_cmp(&map->val.map.items[i].key, key) == 0)
         return &map->val.map.items[i].value;
   return NULL;
}

// Tells equal (0) from different (1) and gives no order, so it cannot serve for sorting. Two NULLs
// are equal, and NULL differs from any value.
int msgpack_dom_value_cmp(const struct msgpack_dom_value *a, const struct msgpack_dom_value *b)
{
   if (a == b)
      return 0;
   if (!a || !b || a->type != b->type)
      return 1;
   switch (a->type)
   {
      case MSGPACK_DOM_NIL:
         return 0;
      case MSGPACK_DOM_BOOL:
         return a->val.bool_ != b->val.bool_;
      case MSGPACK_DOM_UINT:
         return a->val.uint_ != b->val.uint_;
      case MSGPACK_DOM_INT:
         return a->val.int_ != b->val.int_;
      case MSGPACK_DOM_STRING:
         if (a->val.string.len != b->val.string.len)
            return 1;
         // The lengths are equal by now, so the limit fits both buffers.
         return strncmp(a->val.string.buff, b->val.string.buff, a->val.string.len) != 0;
      case MSGPACK_DOM_BINARY:
         if (a->val.binary.len != b->val.binary.len)
            return 1;
         return memcmp(a->val.binary.buff, b->val.binary.buff, a->val.binary.len) != 0;
      case MSGPACK_DOM_MAP:
         if (a->val.map.len != b->val.map.len)
            return 1;
         // Compared by position: two maps with the same pairs in a different order count as
         // different.
         for (uint32_t i = 0; i < a->val.map.len; i++)
            if (msgpack_dom_value_cmp(&a->val.map.items[i].key, &b->val.map.items[i].key) ||
                msgpack_dom_value_cmp(&a->val.map.items[i].value, &b->val.map.items[i].value))
               return 1;
         return 0;
      case MSGPACK_DOM_ARRAY:
         if (a->val.array.len != b->val.array.len)
            return 1;
         for (uint32_t i = 0; i < a->val.array.len; i++)
            if (msgpack_dom_value_cmp(&a->val.array.items[i], &b->val.array.items[i]))
               return 1;
         return 0;
   }
   return 1;
}

// Stores one looked-up value into the destinations of the kind the caller
// named; false when the value is of another kind. The destinations follow
// from the caller's kind alone: a file must not choose which pointers are
// written through.
static bool msgpack_dom_store(const struct msgpack_dom_value *value, int kind, va_list *args)
{
   switch (kind)
   {
      case MSGPACK_DOM_INT:
      case MSGPACK_DOM_UINT:
      {
         // Both integer kinds write a uint64_t, and the file may hold either one. A negative
         // number arrives as its bits: -1 is stored as 18446744073709551615.
         uint64_t *number = va_arg(*args, uint64_t *);
         if (value->type != MSGPACK_DOM_INT && value->type != MSGPACK_DOM_UINT)
            return false;
         *number = value->val.uint_;
         return true;
      }
      case MSGPACK_DOM_BOOL:
      {
         int *flag = va_arg(*args, int *);
         if (value->type != MSGPACK_DOM_BOOL)
            return false;
         *flag = value->val.bool_;
         return true;
      }
      case MSGPACK_DOM_STRING:
      case MSGPACK_DOM_BINARY:
      {
         char *buffer = va_arg(*args, char *);
         // In and out: the buffer's capacity on entry, the size of the data on return.
         size_t *size = va_arg(*args, size_t *);
         if (value->type != kind)
            return false;
         bool string = kind == MSGPACK_DOM_STRING;
         size_t length = value->val.string.len;
         // A string is copied with its NUL: "abc" into 16 bytes copies 4 and sets the size to 4. A
         // binary reports its full length even when cut: 20 bytes into 16 copies 16 and reports
         // 20, so the caller can tell.
         size_t copy = string ? length + 1 : length;
         if (copy > *size)
            copy = *size;
         memcpy(buffer, value->val.string.buff, copy);
         *size = string ? copy : length;
         return true;
      }
      default:
         return false;
   }
}

// Arguments come in groups of a key name, a kind and that kind's destinations, and a NULL name
// ends the list. Failing to read is the one error returned: a value that is no map, a missing key
// or another type still gives 0 and leaves the remaining destinations untouched, so callers must
// preset them.
int msgpack_dom_read_into(data_stream *stream, ...)
{
   struct msgpack_dom_value map;
   int rc = msgpack_dom_read(stream, &map);
   if (rc >= 0 && map.type == MSGPACK_DOM_MAP)
   {
      va_list args;
      va_start(args, stream);
      const char *name;
      while ((name = va_arg(args, const char *)) != NULL)
      {
         // Borrows the name for the lookup and must not be freed.
         struct msgpack_dom_value key = {};
         key.type = MSGPACK_DOM_STRING;
         key.val.string.len = (uint32_t)strlen(name);
         key.val.string.buff = (char *)name;
         int kind = va_arg(args, int);
         const struct msgpack_dom_value *value = msgpack_dom_value_map_value(&map, &key);
         // args goes by pointer so that the destinations taken there are skipped here. After a
         // miss they have not been taken, the next name cannot be found in the list, and the loop
         // has to stop.
         if (!value || !msgpack_dom_store(value, kind, &args))
            break;
      }
      va_end(args);
   }
   // Runs after a failed read too, to release the part that was read.
   msgpack_dom_value_free(&map);
   return rc < 0 ? rc : 0;
}
