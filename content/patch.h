#ifndef VANTORO_PATCH_H
#define VANTORO_PATCH_H

#include <stdint.h>

// Soft-patching: an IPS, UPS or BPS patch applied to content in memory
// before its CRC is taken; the file on disk is never changed.

// Result codes of the decoders.
enum patch_error
{
   PATCH_SUCCESS = 1,
   PATCH_PATCH_TOO_SMALL = 2,          // BPS
   PATCH_PATCH_INVALID_HEADER = 3,     // BPS
   PATCH_PATCH_INVALID = 4,            // IPS (every failure), UPS, BPS (a damaged action)
   PATCH_SOURCE_TOO_SMALL = 5,         // BPS
   PATCH_TARGET_TOO_SMALL = 6,         // BPS, UPS: capacity below the target size
   PATCH_SOURCE_INVALID = 7,           // UPS: source size or CRC does not match
   PATCH_TARGET_INVALID = 8,           // UPS: target size or CRC does not match
   PATCH_SOURCE_CHECKSUM_INVALID = 9,  // BPS
   PATCH_TARGET_CHECKSUM_INVALID = 10, // BPS
   PATCH_PATCH_CHECKSUM_INVALID = 11   // BPS
};

// One decoder: reads only inside patch and source, writes only inside the
// target's capacity, and leaves no target byte below *target_size unset
// (gaps are zeros). *target_size is the patched size.
typedef patch_error (*patch_func)(const uint8_t *patch, uint64_t patch_size, const uint8_t *source,
                                  uint64_t source_size, uint8_t *target, uint64_t target_capacity,
                                  uint64_t *target_size);

patch_error ips_apply_patch(const uint8_t *patch, uint64_t patch_size, const uint8_t *source, uint64_t source_size,
                            uint8_t *target, uint64_t target_capacity, uint64_t *target_size);
// Applies forwards to the patch's input, or backwards to its output.
patch_error ups_apply_patch(const uint8_t *patch, uint64_t patch_size, const uint8_t *source, uint64_t source_size,
                            uint8_t *target, uint64_t target_capacity, uint64_t *target_size);
patch_error bps_apply_patch(const uint8_t *patch, uint64_t patch_size, const uint8_t *source, uint64_t source_size,
                            uint8_t *target, uint64_t target_capacity, uint64_t *target_size);

// Runs decoder over the content (*buffer from malloc, *size bytes) into a
// target of 4 x its size; on success the target replaces the content. kind
// ("IPS", "BPS", "UPS") and patch_path are for the log. True when the patch
// was attempted, whether or not it applied; false only when the target could
// not be allocated.
bool patch_apply(uint8_t **buffer, int64_t *size, const char *kind, const char *patch_path, patch_func decoder,
                 const uint8_t *patch_data, int64_t patch_size);

// What content loading passes for the first content file: the kinds forced
// on the command line and the patch paths (empty or NULL when unset).
struct content_patch_settings
{
   bool ips_preferred;
   bool bps_preferred;
   bool ups_preferred;
   const char *ips_path;
   const char *bps_path;
   const char *ups_path;
};

// Tries IPS, BPS and UPS in that order (only the forced kind when one is
// forced, none when several are); the first patch attempted ends the tries.
// A failed patch leaves the content as it was. True when it was patched.
bool content_patch(const content_patch_settings *settings, uint8_t **buffer, int64_t *size);

#endif
