/*
 * Turns the hash of a type marker or file extension into a file type with a single switch. Only
 * the hash is compared, never the text, so callers must hash the bare word with msg_hash_djb2, and
 * an unlisted word that happens to share a hash is taken for the listed one.
 */
#include "messages/msg_hash.h"

// The words are hashed while compiling, so a clash between two of them is a
// duplicate case and stops the build.
enum msg_file_type msg_file_type_from_hash(uint32_t hash)
{
   // The hash depends on case, so each spelling needs its own label: "jpg" and "JPG" are both
   // known, but "Jpg" falls through to FILE_TYPE_NONE.
   switch (hash)
   {
      case msg_hash_djb2("(FILE)"):
         return FILE_TYPE_PLAIN;
      case msg_hash_djb2("(DIR)"):
         return FILE_TYPE_DIRECTORY;
      case msg_hash_djb2("(CORE)"):
         return FILE_TYPE_CORE;
      case msg_hash_djb2("(CFILE)"):
         return FILE_TYPE_IN_ARCHIVE;
      case msg_hash_djb2("(IMAGE)"):
         return FILE_TYPE_IMAGE;
      // The menu has spelled the database marker both ways.
      case msg_hash_djb2("(KEDB)"):
      case msg_hash_djb2("(RDB)"):
         return FILE_TYPE_DATABASE;
      case msg_hash_djb2("(CURSOR)"):
         return FILE_TYPE_CURSOR;
      case msg_hash_djb2("ON"):
         return FILE_TYPE_ON;
      case msg_hash_djb2("OFF"):
         return FILE_TYPE_OFF;
      case msg_hash_djb2("(MOVIE)"):
         return FILE_TYPE_MOVIE;
      case msg_hash_djb2("(MUSIC)"):
         return FILE_TYPE_MUSIC;
      // Extensions are listed without their dot. A trailing "p" separates a preset from a single
      // shader source: "slang" and "slangp" give different types.
      case msg_hash_djb2("slang"):
         return FILE_TYPE_SHADER_SLANG;
      case msg_hash_djb2("glsl"):
         return FILE_TYPE_SHADER_GLSL;
      case msg_hash_djb2("hlsl"):
         return FILE_TYPE_SHADER_HLSL;
      case msg_hash_djb2("cg"):
         return FILE_TYPE_SHADER_CG;
      case msg_hash_djb2("glslp"):
         return FILE_TYPE_SHADER_PRESET_GLSLP;
      case msg_hash_djb2("hlslp"):
         return FILE_TYPE_SHADER_PRESET_HLSLP;
      case msg_hash_djb2("cgp"):
         return FILE_TYPE_SHADER_PRESET_CGP;
      case msg_hash_djb2("slangp"):
         return FILE_TYPE_SHADER_PRESET_SLANGP;
      // Three dots, not the two of a file system's parent entry; ".." is not matched.
      case msg_hash_djb2("..."):
         return FILE_TYPE_PARENT_DIRECTORY;
      // The extensions and the "(COMP)" marker lead to the same type, so a caller cannot tell
      // afterwards which one it had.
      case msg_hash_djb2("zip"):
      case msg_hash_djb2("ZIP"):
      case msg_hash_djb2("7z"):
      case msg_hash_djb2("7Z"):
      case msg_hash_djb2("apk"):
      case msg_hash_djb2("(COMP)"):
         return FILE_TYPE_ARCHIVE;
      case msg_hash_djb2("sha1"):
         return FILE_TYPE_SHA1;
      case msg_hash_djb2("md5"):
         return FILE_TYPE_MD5;
      case msg_hash_djb2("crc"):
         return FILE_TYPE_CRC;
      case msg_hash_djb2("jpg"):
      case msg_hash_djb2("JPG"):
      case msg_hash_djb2("jpeg"):
      case msg_hash_djb2("JPEG"):
         return FILE_TYPE_JPEG;
      case msg_hash_djb2("png"):
      case msg_hash_djb2("PNG"):
         return FILE_TYPE_PNG;
      // From here to "xm" only the lower-case form is listed, so "BMP" gives FILE_TYPE_NONE.
      case msg_hash_djb2("tga"):
         return FILE_TYPE_TGA;
      case msg_hash_djb2("bmp"):
         return FILE_TYPE_BMP;
      case msg_hash_djb2("mod"):
         return FILE_TYPE_MOD;
      case msg_hash_djb2("s3m"):
         return FILE_TYPE_S3M;
      case msg_hash_djb2("xm"):
         return FILE_TYPE_XM;
      case msg_hash_djb2("cue"):
      case msg_hash_djb2("CUE"):
         return FILE_TYPE_CUE;
      case msg_hash_djb2("gdi"):
      case msg_hash_djb2("GDI"):
         return FILE_TYPE_GDI;
      case msg_hash_djb2("iso"):
      case msg_hash_djb2("ISO"):
         return FILE_TYPE_ISO;
      case msg_hash_djb2("fenrik"):
         return FILE_TYPE_FENRIK_PLAYLIST;
      case msg_hash_djb2("chd"):
         return FILE_TYPE_CHD;
      // Callers have to expect this for any word outside the list, including an empty one.
      default:
         return FILE_TYPE_NONE;
   }
}
