/*
 * Identifies a disc image's system from bytes at fixed places and takes a serial out of it by that
 * system's own rule. detect_serial drives the work: detect_system picks the system, then the PS1
 * path walks the root directory to SYSTEM.CNF and reads its boot line, the PSP path scans for a
 * known prefix and the GameCube path takes the first six bytes. An image of no known system goes
 * to the label scan instead. Reads go through disc_read_at, which sets the position first, so no
 * step depends on where an earlier one left the stream.
 */
#include "database/disc_image.h"

#include "kelora-common/compat/compat_strl.h"
#include "kelora-common/log/log.h"
#include "messages/msg_hash.h"
#include "messages/msg_ids.h"

#include <ctype.h>
#include <errno.h>
#include <string.h>

#include <vector>

#define DISC_MAGIC_SIZE 17

// Rows are tried in order and the first full match wins. Offsets count from the start of the
// stream's region, not of the file.
static const struct
{
   const char *system;
   int64_t offset;
   uint8_t magic[DISC_MAGIC_SIZE];
} disc_magic_numbers[] = {
   {"ps1", 0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00}},
   {"pcecd",
    8620096,
    {0x82, 0xB1, 0x82, 0xCC, 0x83, 0x76, 0x83, 0x8D, 0x83, 0x4F, 0x83, 0x89, 0x83, 0x80, 0x82, 0xCC, 0x92}},
   {"scd", 0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x00, 0x01, 0x53}},
   {"gc", 1024, {0x00, 0x01, 0xC7, 0x04, 0x80, 0x28, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

#define DISC_PSP_ID_OFFSET 32776

static const char *const disc_psp_prefixes[] = {"ULES-", "ULUS-", "ULJS-", "ULEM-", "ULUM-", "ULJM-", "UCES-",
                                                "UCUS-", "UCJS-", "UCAS-", "NPEH-", "NPUH-", "NPJH-", "NPEG-",
                                                "NPUG-", "NPJG-", "NPHG-", "NPEZ-", "NPUZ-", "NPJZ-"};

// The prefix scan and the label scan look at every byte offset below these.
#define DISC_PSP_SCAN    100000
// The prefix with its dash takes 5 bytes and the 5 bytes after it complete the serial.
#define DISC_PSP_SERIAL  10
#define DISC_LABEL_SCAN  10000
#define DISC_LABEL_BYTES 15

// Reads length bytes at position into buffer: the count, or -1.
static int64_t disc_read_at(struct disc_stream *stream, int64_t position, void *buffer, int64_t length)
{
   disc_stream_seek(stream, position);
   int64_t total = 0;
   // One read may give fewer bytes than asked, so the loop goes on until the buffer is full or the
   // region ends. A short count thus means the end, and callers compare it with what they need.
   while (total < length)
   {
      int64_t got = disc_stream_read(stream, (uint8_t *)buffer + total, length - total);
      if (got < 0)
         return -1;
      if (got == 0)
         break;
      total += got;
   }
   return total;
}

int detect_system(struct disc_stream *stream, const char **system)
{
   log_info("%s\n", msg_text_en(MSG_COMPARING_WITH_KNOWN_MAGIC_NUMBERS));
   uint8_t magic[DISC_MAGIC_SIZE];
   for (const auto &row : disc_magic_numbers)
   {
      int64_t got = disc_read_at(stream, row.offset, magic, sizeof(magic));
      // A read error stops the search, while a short read only fails this row: an image under
      // 8620113 bytes (8620096 + 17) cannot match "pcecd" but can still match a later row.
      if (got < 0)
      {
         log_info("Could not read data at offset %d: %s\n", (int)row.offset, strerror(EIO));
         return -EIO;
      }
      if (got == DISC_MAGIC_SIZE && memcmp(magic, row.magic, sizeof(magic)) == 0)
      {
         *system = row.system;
         return 0;
      }
   }
   char id[8];
   if (disc_read_at(stream, DISC_PSP_ID_OFFSET, id, sizeof(id)) == sizeof(id) && memcmp(id, "PSP GAME", 8) == 0)
   {
      *system = "psp";
      return 0;
   }
   log_info("%s\n", msg_text_en(MSG_COULD_NOT_FIND_COMPATIBLE_SYSTEM));
   return -EINVAL;
}

/* PS1 */

struct disc_ps1_layout
{
   int64_t sector_size;
   int64_t data_offset; // of the user data inside a sector
};

// The 24-bit little-endian sector number at bytes 2 to 4 of a directory record.
static int64_t disc_ps1_sector_of(const uint8_t *record)
{
   return (int64_t)record[2] | ((int64_t)record[3] << 8) | ((int64_t)record[4] << 16);
}

// Sector 16 gives 16 * 2048 + 0 = 32768 in the cooked layout and 16 * 2352 + 24 = 37656 in the raw
// one.
static int64_t disc_ps1_offset(const struct disc_ps1_layout *layout, int64_t sector)
{
   return sector * layout->sector_size + layout->data_offset;
}

#define DISC_PS1_DIRECTORY_BYTES 4096
#define DISC_PS1_CNF_BYTES       256
#define DISC_PS1_NAME_OFFSET     33

// The first sector of SYSTEM.CNF, from the directory records of the root;
// every record read lies inside the bytes that were read.
static bool disc_ps1_find_cnf(struct disc_stream *stream, const struct disc_ps1_layout *layout, int64_t *sector)
{
   uint8_t root[6];
   // In an ISO 9660 image the volume descriptor in sector 16 holds the root's directory record at
   // byte 156. Six bytes of it are enough, as the sector number ends at byte 4.
   if (disc_read_at(stream, disc_ps1_offset(layout, 16) + 156, root, sizeof(root)) != sizeof(root))
      return false;
   uint8_t directory[DISC_PS1_DIRECTORY_BYTES];
   int64_t got = disc_read_at(stream, disc_ps1_offset(layout, disc_ps1_sector_of(root)), directory, sizeof(directory));
   if (got <= 0)
      return false;
   static const char name[] = "SYSTEM.CNF;1";
   const size_t name_length = sizeof(name) - 1;
   // A record's first byte is its length, so adding it leads to the next record. A length of 0
   // ends the walk, which would otherwise stand still.
   for (int64_t at = 0; at < got && directory[at] != 0; at += directory[at])
   {
      // A record too close to the end to hold the whole name stops the search, so memcmp stays
      // inside the bytes read.
      if (at + DISC_PS1_NAME_OFFSET + (int64_t)name_length > got)
         return false;
      if (memcmp(directory + at + DISC_PS1_NAME_OFFSET, name, name_length) == 0)
      {
         *sector = disc_ps1_sector_of(directory + at);
         return true;
      }
   }
   return false;
}

// "cdrom:\SLUS_012.34;1" gives "SLUS-01234": the first four characters in
// upper case, then the digits after one separator, dots dropped.
static bool disc_ps1_serial_of(const char *name, size_t length, char *serial)
{
   if (length < 4)
      return false;
   size_t out = 0;
   for (size_t i = 0; i < 4; i++)
      serial[out++] = (char)toupper((unsigned char)name[i]);
   serial[out++] = '-';
   size_t i = 4;
   // Without a separator, as in "SLUS01234", the first digit is kept and the result is still
   // "SLUS-01234".
   if (i < length && !isdigit((unsigned char)name[i]))
      i++;
   // Stopping at DISC_SERIAL_MAX characters leaves the last byte of serial for the terminator.
   for (; i < length && out < DISC_SERIAL_MAX; i++)
   {
      if (isdigit((unsigned char)name[i]))
         serial[out++] = name[i];
      else if (name[i] != '.')
         break;
   }
   serial[out] = '\0';
   return true;
}

bool detect_ps1_serial(struct disc_stream *stream, enum disc_ps1_mode mode, char *serial)
{
   struct disc_ps1_layout layout = {2448, 24};
   if (mode == DISC_PS1_AUTOMATIC)
   {
      static const uint8_t sync[4] = {0x00, 0xFF, 0xFF, 0xFF};
      uint8_t start[4];
      // A failed or short read counts as cooked sectors.
      bool raw = disc_read_at(stream, 0, start, sizeof(start)) == sizeof(start) && memcmp(start, sync, 4) == 0;
      layout = raw ? disc_ps1_layout{2352, 24} : disc_ps1_layout{2048, 0};
   }
   int64_t sector;
   if (!disc_ps1_find_cnf(stream, &layout, &sector))
      return false;
   // One byte more than is read, so the text can be terminated even when all 256 bytes arrive.
   char cnf[DISC_PS1_CNF_BYTES + 1];
   int64_t got = disc_read_at(stream, disc_ps1_offset(&layout, sector), cnf, DISC_PS1_CNF_BYTES);
   if (got <= 0)
      return false;
   cnf[got] = '\0';
   // The file is text; a NUL inside ends it.
   size_t length = strlen(cnf);
   const char *boot = NULL;
   for (size_t i = 0; i + 4 <= length && !boot; i++)
      if (strncasecmp(cnf + i, "boot", 4) == 0)
         boot = cnf + i;
   if (!boot)
      return false;
   const char *end = strchr(boot, '\n');
   if (!end)
      end = cnf + length;
   const char *name = boot;
   // Keeps what follows the last backslash or colon on the line: "BOOT = cdrom:\SLUS_012.34;1"
   // leaves "SLUS_012.34;1", and so does the form without the backslash.
   for (const char *p = boot; p < end; p++)
      if (*p == '\\' || *p == ':')
         name = p + 1;
   return disc_ps1_serial_of(name, (size_t)(end - name), serial);
}

/* PSP, GameCube and labels */

bool detect_psp_serial(struct disc_stream *stream, char *serial)
{
   // One read of the whole scanned area gives what a read per offset would.
   std::vector<uint8_t> bytes(DISC_PSP_SCAN + DISC_PSP_SERIAL - 1);
   const uint8_t *area = bytes.data();
   // The buffer reaches 9 bytes past the last offset tried, so a serial that starts at 99999 is
   // still there in full. A read error gives -1 and the loop below never runs.
   int64_t got = disc_read_at(stream, 0, bytes.data(), (int64_t)bytes.size());
   bool found = false;
   for (int64_t at = 0; at < DISC_PSP_SCAN && at < got && !found; at++)
   {
      if (got - at < 5)
         break;
      for (const char *prefix : disc_psp_prefixes)
         if (memcmp(area + at, prefix, 5) == 0)
         {
            // Near the end of the image the serial is cut to the bytes that are left.
            int64_t length = got - at < DISC_PSP_SERIAL ? got - at : DISC_PSP_SERIAL;
            memcpy(serial, area + at, (size_t)length);
            serial[length] = '\0';
            found = true;
            break;
         }
   }
   return found;
}

static bool disc_label_char(uint8_t c)
{
   return c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

bool detect_disc_label(struct disc_stream *stream, char *label)
{
   std::vector<uint8_t> bytes(DISC_LABEL_SCAN + DISC_LABEL_BYTES - 1);
   const uint8_t *area = bytes.data();
   int64_t got = disc_read_at(stream, 0, bytes.data(), (int64_t)bytes.size());
   bool found = false;
   for (int64_t at = 0; at < DISC_LABEL_SCAN && at < got && !found; at++)
   {
      int64_t run = 0;
      // The run is measured past the 8 characters a label may have, so that a longer one can be
      // told apart.
      while (run < DISC_LABEL_BYTES && at + run < got && disc_label_char(area[at + run]))
         run++;
      // A WBFS container's own magic text is no label.
      if (run == 4 && memcmp(area + at, "WBFS", 4) == 0 && (at + 4 == got || area[at + 4] == '\0'))
         continue;
      // The scan moves on by one byte, so a run of more than 8 characters yields its last 8:
      // "ABCDEFGHIJ" fails at its first two offsets, with runs of 10 and 9, and gives "CDEFGHIJ"
      // at the third.
      if (run >= 4 && run <= 8)
      {
         memcpy(label, area + at, (size_t)run);
         label[run] = '\0';
         found = true;
      }
   }
   return found;
}

bool detect_serial(struct disc_stream *stream, char *serial)
{
   *serial = '\0';
   const char *system = NULL;
   int rc = detect_system(stream, &system);
   if (rc == -EINVAL)
   {
      if (detect_disc_label(stream, serial))
         log_info("%s '%s'\n", msg_text_en(MSG_FOUND_DISK_LABEL), serial);
      return false;
   }
   if (rc != 0)
      return false;
   // "pcecd" and "scd" have no branch below, so for them found stays false and serial ends empty.
   // For "ps1" the 2448-byte layout is tried only after the automatic choice has found nothing.
   bool found = false;
   if (strcmp(system, "psp") == 0)
      found = detect_psp_serial(stream, serial);
   else if (strcmp(system, "ps1") == 0)
      found = detect_ps1_serial(stream, DISC_PS1_AUTOMATIC, serial) ||
              detect_ps1_serial(stream, DISC_PS1_SUBCHANNEL, serial);
   else if (strcmp(system, "gc") == 0)
   {
      // Zeroed and one byte longer than the read, so the id is terminated. An id that begins with
      // a NUL becomes an empty serial and counts as not found.
      char id[7] = {};
      found = disc_read_at(stream, 0, id, 6) == 6;
      strlcpy(serial, id, DISC_SERIAL_SIZE);
      found = found && *serial;
   }
   // A GameCube id that was read short has already been copied, so serial is emptied again here.
   if (!found)
   {
      *serial = '\0';
      return false;
   }
   log_info("%s '%s'\n", msg_text_en(MSG_FOUND_DISK_LABEL), serial);
   return true;
}
