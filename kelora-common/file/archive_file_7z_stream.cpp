#include "kelora-common/file/archive_file_7z_stream.h"

#include <algorithm>

static const uint32_t sevenzip_method_lzma = 0x030101;
static const uint32_t sevenzip_method_lzma2 = 0x21;
// Bytes decoded per call: large enough that writes go out in big blocks,
// small enough that they leave the cache warm.
static const size_t sevenzip_stream_step = (size_t)1 << 20;

// The folder's one coder, and where its properties are; false for any
// other shape of folder.
static bool sevenzip_folder_coder(const CSzArEx *db, uint32_t folder, CSzCoderInfo *coder, const uint8_t **props)
{
   const CSzAr *ar = &db->db;
   CSzFolder f;
   CSzData sd = {ar->CodersData + ar->FoCodersOffsets[folder],
                 ar->FoCodersOffsets[folder + 1] - ar->FoCodersOffsets[folder]};
   const uint8_t *base = sd.Data;
   if (SzGetNextFolderItem(&f, &sd) != SZ_OK || f.NumCoders != 1 || f.NumPackStreams != 1 ||
       f.Coders[0].NumStreams != 1)
      return false;
   *coder = f.Coders[0];
   *props = base + coder->PropsOffset;
   if (coder->MethodID == sevenzip_method_lzma)
      return coder->PropsSize == LZMA_PROPS_SIZE;
   return coder->MethodID == sevenzip_method_lzma2 && coder->PropsSize == 1;
}

bool sevenzip_folder_streamable(const CSzArEx *db, uint32_t folder)
{
   CSzCoderInfo coder;
   const uint8_t *props;
   if (folder >= db->db.NumFolders || !sevenzip_folder_coder(db, folder, &coder, &props))
      return false;
   for (uint32_t i = db->FolderToFile[folder]; i < db->FolderToFile[folder + 1] && i < db->NumFiles; i++)
      if (db->FileToFolder[i] == folder && !SzBitWithVals_Check(&db->CRCs, i))
         return false;
   return true;
}

bool sevenzip_folder_stream_begin(sevenzip_folder_stream *s, const CSzArEx *db, uint32_t folder, const uint8_t *archive,
                                  size_t archive_size, ISzAllocPtr alloc)
{
   CSzCoderInfo coder;
   const uint8_t *props;
   *s = {};
   Lzma2Dec_CONSTRUCT(&s->lzma2);
   if (!sevenzip_folder_streamable(db, folder) || !sevenzip_folder_coder(db, folder, &coder, &props))
      return false;

   const CSzAr *ar = &db->db;
   uint32_t pack = ar->FoStartPackStreamIndex[folder];
   uint64_t offset = db->dataPos + ar->PackPositions[pack];
   uint64_t packed = ar->PackPositions[pack + 1] - ar->PackPositions[pack];
   if (offset > archive_size || packed > archive_size - offset)
      return false;
   s->in = archive + offset;
   s->in_left = (size_t)packed;
   s->size = SzAr_GetFolderUnpackSize(ar, folder);
   if (s->size == 0)
      return false;

   uint64_t dictionary;
   s->is_lzma2 = coder.MethodID == sevenzip_method_lzma2;
   if (s->is_lzma2)
   {
      if (Lzma2Dec_AllocateProbs(&s->lzma2, props[0], alloc) != SZ_OK)
         return false;
      dictionary = props[0] == 40 ? 0xFFFFFFFFu : (uint64_t)(2 | (props[0] & 1)) << (props[0] / 2 + 11);
   }
   else
   {
      CLzmaProps p;
      if (LzmaProps_Decode(&p, props, LZMA_PROPS_SIZE) != SZ_OK ||
          LzmaDec_AllocateProbs(&s->lzma2.decoder, props, LZMA_PROPS_SIZE, alloc) != SZ_OK)
         return false;
      dictionary = p.dicSize;
   }
   // A dictionary as large as the window the data may refer back to, or
   // the whole folder when that is smaller. Where it wraps, a step is small
   // enough that the step decoded next never lands on the pieces of the
   // steps before it that are kept in place (the dictionary is 4 KiB at
   // least).
   s->dic_size = (size_t)std::min(std::max<uint64_t>(dictionary, 1), s->size);
   s->step = s->dic_size == s->size
                ? sevenzip_stream_step
                : std::min(sevenzip_stream_step, std::max<size_t>(s->dic_size / (SEVENZIP_FOLDER_STREAM_KEPT + 1), 1));
   s->dic = (uint8_t *)ISzAlloc_Alloc(alloc, s->dic_size);
   if (!s->dic)
   {
      LzmaDec_FreeProbs(&s->lzma2.decoder, alloc);
      return false;
   }
   s->lzma2.decoder.dic = s->dic;
   s->lzma2.decoder.dicBufSize = s->dic_size;
   if (s->is_lzma2)
      Lzma2Dec_Init(&s->lzma2);
   else
      LzmaDec_Init(&s->lzma2.decoder);
   s->folder = folder;
   s->active = true;
   return true;
}

// Decodes the next step, max bytes at most, into the dictionary; false on
// damaged or cut data, or when the folder does not end where its size says.
static bool sevenzip_folder_stream_decode(sevenzip_folder_stream *s, size_t max)
{
   CLzmaDec *dec = &s->lzma2.decoder;
   if (s->decoded == s->size)
      return false;
   if (dec->dicPos == s->dic_size)
   {
      dec->dicPos = 0;
      s->dic_served = 0;
   }
   size_t start = dec->dicPos;
   uint64_t left = s->size - s->decoded;
   size_t want = (size_t)std::min<uint64_t>({left, s->dic_size - start, s->step, max});
   ELzmaFinishMode finish = want == left ? LZMA_FINISH_END : LZMA_FINISH_ANY;
   SizeT in_length = s->in_left;
   ELzmaStatus status;
   SRes res = s->is_lzma2 ? Lzma2Dec_DecodeToDic(&s->lzma2, start + want, s->in, &in_length, finish, &status)
                          : LzmaDec_DecodeToDic(dec, start + want, s->in, &in_length, finish, &status);
   s->in += in_length;
   s->in_left -= in_length;
   size_t produced = dec->dicPos - start;
   s->decoded += produced;
   if (res != SZ_OK || produced == 0)
      return false;
   // The whole packed stream must be used up, and LZMA2 must have read its
   // end mark, as the SDK's own decode checks.
   if (s->decoded == s->size)
      return s->in_left == 0 && (!s->is_lzma2 || status == LZMA_STATUS_FINISHED_WITH_MARK);
   return true;
}

bool sevenzip_folder_stream_next(sevenzip_folder_stream *s, size_t max, const uint8_t **data, size_t *length)
{
   if (!s->active || s->failed || max == 0)
      return false;
   if (s->dic_served == s->lzma2.decoder.dicPos && !sevenzip_folder_stream_decode(s, max))
   {
      s->failed = true;
      return false;
   }
   *data = s->dic + s->dic_served;
   *length = std::min(s->lzma2.decoder.dicPos - s->dic_served, max);
   s->dic_served += *length;
   s->served += *length;
   return true;
}

void sevenzip_folder_stream_prefetch(sevenzip_folder_stream *s)
{
   if (s->active && !s->failed && s->dic_served == s->lzma2.decoder.dicPos && s->decoded < s->size &&
       !sevenzip_folder_stream_decode(s, s->step))
      s->failed = true;
}

void sevenzip_folder_stream_end(sevenzip_folder_stream *s, ISzAllocPtr alloc)
{
   if (!s->active)
      return;
   LzmaDec_FreeProbs(&s->lzma2.decoder, alloc);
   ISzAlloc_Free(alloc, s->dic);
   *s = {};
}
