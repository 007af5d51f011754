/*
 * Compiles one stage of Vulkan GLSL to SPIR-V words with glslang. The first compile starts the
 * library, and fills a shared table of resource limits by parsing glslang's own default text;
 * later compiles only read that table. Each compile then preprocesses, parses, links and
 * translates in that order, and a failed step ends it with false before the caller's vector is
 * touched.
 */
#include "gfx/drivers_shader/glslang_util.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include "kelora-common/log/log.h"

// The names of glslang's default resource-limits text and the fields they
// fill. The flags (the last nine) are true when their value is not 0. The
// mesh, task and dual-source limits come with this version of glslang and
// are read like the others; a name missing from the table is skipped.
struct glslang_limit
{
   // Compared exactly, case included, with a word of the limits text.
   const char *name;
   // Bytes from the start of TBuiltInResource, also for the flags, which sit in its nested limits
   // struct.
   size_t offset;
   // Chooses the type of the write: bool when true, int when false. A flag marked false would have
   // a whole int written over it and the bools beside it.
   bool flag;
};

// Lookup goes by name, so the order of the entries does not matter to the reader. A new limit
// needs only its entry here, with the flag matching the field's type.
static const struct glslang_limit glslang_limits[] = {
   {"MaxLights", offsetof(TBuiltInResource, maxLights), false},
   {"MaxClipPlanes", offsetof(TBuiltInResource, maxClipPlanes), false},
   {"MaxTextureUnits", offsetof(TBuiltInResource, maxTextureUnits), false},
   {"MaxTextureCoords", offsetof(TBuiltInResource, maxTextureCoords), false},
   {"MaxVertexAttribs", offsetof(TBuiltInResource, maxVertexAttribs), false},
   {"MaxVertexUniformComponents", offsetof(TBuiltInResource, maxVertexUniformComponents), false},
   {"MaxVaryingFloats", offsetof(TBuiltInResource, maxVaryingFloats), false},
   {"MaxVertexTextureImageUnits", offsetof(TBuiltInResource, maxVertexTextureImageUnits), false},
   {"MaxCombinedTextureImageUnits", offsetof(TBuiltInResource, maxCombinedTextureImageUnits), false},
   {"MaxTextureImageUnits", offsetof(TBuiltInResource, maxTextureImageUnits), false},
   {"MaxFragmentUniformComponents", offsetof(TBuiltInResource, maxFragmentUniformComponents), false},
   {"MaxDrawBuffers", offsetof(TBuiltInResource, maxDrawBuffers), false},
   {"MaxVertexUniformVectors", offsetof(TBuiltInResource, maxVertexUniformVectors), false},
   {"MaxVaryingVectors", offsetof(TBuiltInResource, maxVaryingVectors), false},
   {"MaxFragmentUniformVectors", offsetof(TBuiltInResource, maxFragmentUniformVectors), false},
   {"MaxVertexOutputVectors", offsetof(TBuiltInResource, maxVertexOutputVectors), false},
   {"MaxFragmentInputVectors", offsetof(TBuiltInResource, maxFragmentInputVectors), false},
   {"MinProgramTexelOffset", offsetof(TBuiltInResource, minProgramTexelOffset), false},
   {"MaxProgramTexelOffset", offsetof(TBuiltInResource, maxProgramTexelOffset), false},
   {"MaxClipDistances", offsetof(TBuiltInResource, maxClipDistances), false},
   {"MaxComputeWorkGroupCountX", offsetof(TBuiltInResource, maxComputeWorkGroupCountX), false},
   {"MaxComputeWorkGroupCountY", offsetof(TBuiltInResource, maxComputeWorkGroupCountY), false},
   {"MaxComputeWorkGroupCountZ", offsetof(TBuiltInResource, maxComputeWorkGroupCountZ), false},
   {"MaxComputeWorkGroupSizeX", offsetof(TBuiltInResource, maxComputeWorkGroupSizeX), false},
   {"MaxComputeWorkGroupSizeY", offsetof(TBuiltInResource, maxComputeWorkGroupSizeY), false},
   {"MaxComputeWorkGroupSizeZ", offsetof(TBuiltInResource, maxComputeWorkGroupSizeZ), false},
   {"MaxComputeUniformComponents", offsetof(TBuiltInResource, maxComputeUniformComponents), false},
   {"MaxComputeTextureImageUnits", offsetof(TBuiltInResource, maxComputeTextureImageUnits), false},
   {"MaxComputeImageUniforms", offsetof(TBuiltInResource, maxComputeImageUniforms), false},
   {"MaxComputeAtomicCounters", offsetof(TBuiltInResource, maxComputeAtomicCounters), false},
   {"MaxComputeAtomicCounterBuffers", offsetof(TBuiltInResource, maxComputeAtomicCounterBuffers), false},
   {"MaxVaryingComponents", offsetof(TBuiltInResource, maxVaryingComponents), false},
   {"MaxVertexOutputComponents", offsetof(TBuiltInResource, maxVertexOutputComponents), false},
   {"MaxGeometryInputComponents", offsetof(TBuiltInResource, maxGeometryInputComponents), false},
   {"MaxGeometryOutputComponents", offsetof(TBuiltInResource, maxGeometryOutputComponents), false},
   {"MaxFragmentInputComponents", offsetof(TBuiltInResource, maxFragmentInputComponents), false},
   {"MaxImageUnits", offsetof(TBuiltInResource, maxImageUnits), false},
   {"MaxCombinedImageUnitsAndFragmentOutputs", offsetof(TBuiltInResource, maxCombinedImageUnitsAndFragmentOutputs),
    false},
   {"MaxCombinedShaderOutputResources", offsetof(TBuiltInResource, maxCombinedShaderOutputResources), false},
   {"MaxImageSamples", offsetof(TBuiltInResource, maxImageSamples), false},
   {"MaxVertexImageUniforms", offsetof(TBuiltInResource, maxVertexImageUniforms), false},
   {"MaxTessControlImageUniforms", offsetof(TBuiltInResource, maxTessControlImageUniforms), false},
   {"MaxTessEvaluationImageUniforms", offsetof(TBuiltInResource, maxTessEvaluationImageUniforms), false},
   {"MaxGeometryImageUniforms", offsetof(TBuiltInResource, maxGeometryImageUniforms), false},
   {"MaxFragmentImageUniforms", offsetof(TBuiltInResource, maxFragmentImageUniforms), false},
   {"MaxCombinedImageUniforms", offsetof(TBuiltInResource, maxCombinedImageUniforms), false},
   {"MaxGeometryTextureImageUnits", offsetof(TBuiltInResource, maxGeometryTextureImageUnits), false},
   {"MaxGeometryOutputVertices", offsetof(TBuiltInResource, maxGeometryOutputVertices), false},
   {"MaxGeometryTotalOutputComponents", offsetof(TBuiltInResource, maxGeometryTotalOutputComponents), false},
   {"MaxGeometryUniformComponents", offsetof(TBuiltInResource, maxGeometryUniformComponents), false},
   {"MaxGeometryVaryingComponents", offsetof(TBuiltInResource, maxGeometryVaryingComponents), false},
   {"MaxTessControlInputComponents", offsetof(TBuiltInResource, maxTessControlInputComponents), false},
   {"MaxTessControlOutputComponents", offsetof(TBuiltInResource, maxTessControlOutputComponents), false},
   {"MaxTessControlTextureImageUnits", offsetof(TBuiltInResource, maxTessControlTextureImageUnits), false},
   {"MaxTessControlUniformComponents", offsetof(TBuiltInResource, maxTessControlUniformComponents), false},
   {"MaxTessControlTotalOutputComponents", offsetof(TBuiltInResource, maxTessControlTotalOutputComponents), false},
   {"MaxTessEvaluationInputComponents", offsetof(TBuiltInResource, maxTessEvaluationInputComponents), false},
   {"MaxTessEvaluationOutputComponents", offsetof(TBuiltInResource, maxTessEvaluationOutputComponents), false},
   {"MaxTessEvaluationTextureImageUnits", offsetof(TBuiltInResource, maxTessEvaluationTextureImageUnits), false},
   {"MaxTessEvaluationUniformComponents", offsetof(TBuiltInResource, maxTessEvaluationUniformComponents), false},
   {"MaxTessPatchComponents", offsetof(TBuiltInResource, maxTessPatchComponents), false},
   {"MaxPatchVertices", offsetof(TBuiltInResource, maxPatchVertices), false},
   {"MaxTessGenLevel", offsetof(TBuiltInResource, maxTessGenLevel), false},
   {"MaxViewports", offsetof(TBuiltInResource, maxViewports), false},
   {"MaxVertexAtomicCounters", offsetof(TBuiltInResource, maxVertexAtomicCounters), false},
   {"MaxTessControlAtomicCounters", offsetof(TBuiltInResource, maxTessControlAtomicCounters), false},
   {"MaxTessEvaluationAtomicCounters", offsetof(TBuiltInResource, maxTessEvaluationAtomicCounters), false},
   {"MaxGeometryAtomicCounters", offsetof(TBuiltInResource, maxGeometryAtomicCounters), false},
   {"MaxFragmentAtomicCounters", offsetof(TBuiltInResource, maxFragmentAtomicCounters), false},
   {"MaxCombinedAtomicCounters", offsetof(TBuiltInResource, maxCombinedAtomicCounters), false},
   {"MaxAtomicCounterBindings", offsetof(TBuiltInResource, maxAtomicCounterBindings), false},
   {"MaxVertexAtomicCounterBuffers", offsetof(TBuiltInResource, maxVertexAtomicCounterBuffers), false},
   {"MaxTessControlAtomicCounterBuffers", offsetof(TBuiltInResource, maxTessControlAtomicCounterBuffers), false},
   {"MaxTessEvaluationAtomicCounterBuffers", offsetof(TBuiltInResource, maxTessEvaluationAtomicCounterBuffers), false},
   {"MaxGeometryAtomicCounterBuffers", offsetof(TBuiltInResource, maxGeometryAtomicCounterBuffers), false},
   {"MaxFragmentAtomicCounterBuffers", offsetof(TBuiltInResource, maxFragmentAtomicCounterBuffers), false},
   {"MaxCombinedAtomicCounterBuffers", offsetof(TBuiltInResource, maxCombinedAtomicCounterBuffers), false},
   {"MaxAtomicCounterBufferSize", offsetof(TBuiltInResource, maxAtomicCounterBufferSize), false},
   {"MaxTransformFeedbackBuffers", offsetof(TBuiltInResource, maxTransformFeedbackBuffers), false},
   {"MaxTransformFeedbackInterleavedComponents", offsetof(TBuiltInResource, maxTransformFeedbackInterleavedComponents),
    false},
   {"MaxCullDistances", offsetof(TBuiltInResource, maxCullDistances), false},
   {"MaxCombinedClipAndCullDistances", offsetof(TBuiltInResource, maxCombinedClipAndCullDistances), false},
   {"MaxSamples", offsetof(TBuiltInResource, maxSamples), false},
   {"MaxMeshOutputVerticesNV", offsetof(TBuiltInResource, maxMeshOutputVerticesNV), false},
   {"MaxMeshOutputPrimitivesNV", offsetof(TBuiltInResource, maxMeshOutputPrimitivesNV), false},
   {"MaxMeshWorkGroupSizeX_NV", offsetof(TBuiltInResource, maxMeshWorkGroupSizeX_NV), false},
   {"MaxMeshWorkGroupSizeY_NV", offsetof(TBuiltInResource, maxMeshWorkGroupSizeY_NV), false},
   {"MaxMeshWorkGroupSizeZ_NV", offsetof(TBuiltInResource, maxMeshWorkGroupSizeZ_NV), false},
   {"MaxTaskWorkGroupSizeX_NV", offsetof(TBuiltInResource, maxTaskWorkGroupSizeX_NV), false},
   {"MaxTaskWorkGroupSizeY_NV", offsetof(TBuiltInResource, maxTaskWorkGroupSizeY_NV), false},
   {"MaxTaskWorkGroupSizeZ_NV", offsetof(TBuiltInResource, maxTaskWorkGroupSizeZ_NV), false},
   {"MaxMeshViewCountNV", offsetof(TBuiltInResource, maxMeshViewCountNV), false},
   {"MaxMeshOutputVerticesEXT", offsetof(TBuiltInResource, maxMeshOutputVerticesEXT), false},
   {"MaxMeshOutputPrimitivesEXT", offsetof(TBuiltInResource, maxMeshOutputPrimitivesEXT), false},
   {"MaxMeshWorkGroupSizeX_EXT", offsetof(TBuiltInResource, maxMeshWorkGroupSizeX_EXT), false},
   {"MaxMeshWorkGroupSizeY_EXT", offsetof(TBuiltInResource, maxMeshWorkGroupSizeY_EXT), false},
   {"MaxMeshWorkGroupSizeZ_EXT", offsetof(TBuiltInResource, maxMeshWorkGroupSizeZ_EXT), false},
   {"MaxTaskWorkGroupSizeX_EXT", offsetof(TBuiltInResource, maxTaskWorkGroupSizeX_EXT), false},
   {"MaxTaskWorkGroupSizeY_EXT", offsetof(TBuiltInResource, maxTaskWorkGroupSizeY_EXT), false},
   {"MaxTaskWorkGroupSizeZ_EXT", offsetof(TBuiltInResource, maxTaskWorkGroupSizeZ_EXT), false},
   {"MaxMeshViewCountEXT", offsetof(TBuiltInResource, maxMeshViewCountEXT), false},
   {"MaxDualSourceDrawBuffersEXT", offsetof(TBuiltInResource, maxDualSourceDrawBuffersEXT), false},
   {"nonInductiveForLoops", offsetof(TBuiltInResource, limits.nonInductiveForLoops), true},
   {"whileLoops", offsetof(TBuiltInResource, limits.whileLoops), true},
   {"doWhileLoops", offsetof(TBuiltInResource, limits.doWhileLoops), true},
   {"generalUniformIndexing", offsetof(TBuiltInResource, limits.generalUniformIndexing), true},
   {"generalAttributeMatrixVectorIndexing", offsetof(TBuiltInResource, limits.generalAttributeMatrixVectorIndexing),
    true},
   {"generalVaryingIndexing", offsetof(TBuiltInResource, limits.generalVaryingIndexing), true},
   {"generalSamplerIndexing", offsetof(TBuiltInResource, limits.generalSamplerIndexing), true},
   {"generalVariableIndexing", offsetof(TBuiltInResource, limits.generalVariableIndexing), true},
   {"generalConstantMatrixVectorIndexing", offsetof(TBuiltInResource, limits.generalConstantMatrixVectorIndexing),
    true},
};

// Written once, inside glslang_start, and only read afterwards. Since call_once returns to its
// callers only when that start has finished, compiles on several threads can share it without a
// lock.
static TBuiltInResource glslang_resources;

// A linear scan is enough, as it runs only while a limits text is being read and not for each
// compile. NULL tells the reader to skip the name.
static const struct glslang_limit *glslang_limit_find(const std::string &name)
{
   for (const struct glslang_limit &limit : glslang_limits)
      if (name == limit.name)
         return &limit;
   return NULL;
}

// Reads the text as words separated by blanks, taken in pairs of name and value; line ends count
// as any other blank. "MaxLights 32 whileLoops 1" sets maxLights to 32 and limits.whileLoops to
// true. When a name comes twice, the later value stays. The text must not be NULL, since a
// std::string is built from it.
void glslang_read_limits(const char *limits, TBuiltInResource *resources)
{
   const std::string text = limits;
   static const char blanks[] = " \t\r\n";
   // A limit that the text does not name therefore ends up as 0 or false, whatever the struct held
   // before.
   memset(resources, 0, sizeof(*resources));
   size_t at = 0;
   // After a value that ends the text, at is npos; searching from there finds nothing and the loop
   // ends.
   while ((at = text.find_first_not_of(blanks, at)) != std::string::npos)
   {
      // For a name that is the last word this is npos. The substr count is then larger than what
      // remains and is cut to the end of the text, and the search for a value finds none.
      size_t name_end = text.find_first_of(blanks, at);
      std::string name = text.substr(at, name_end - at);
      size_t value_at = text.find_first_not_of(blanks, name_end);
      // A last name without a value is dropped, and the pairs read before it are kept.
      if (value_at == std::string::npos)
         break;
      size_t value_end = text.find_first_of(blanks, value_at);
      std::string value = text.substr(value_at, value_end - value_at);
      // Moved past the value before the name is looked up, so that the continue for an unknown
      // name skips its value as well. Otherwise the loop would meet the same name for ever.
      at = value_end;
      const struct glslang_limit *limit = glslang_limit_find(name);
      if (!limit)
         continue;
      // Base 0 also accepts hexadecimal with 0x and reads a leading 0 as octal, so "010" is 8. A
      // minus sign is kept, which MinProgramTexelOffset needs, and a word that is no number gives
      // 0.
      long number = strtol(value.c_str(), NULL, 0);
      // The offset counts bytes, hence the step through a char pointer before the cast to the
      // field's type.
      char *field = (char *)resources + limit->offset;
      if (limit->flag)
         *(bool *)field = number != 0;
      else
         *(int *)field = (int)number;
   }
}

// atexit takes a function that returns nothing, while FinalizeProcess returns a bool; this wrapper
// fits the one to the other.
static void glslang_finalize(void)
{
   glslang::FinalizeProcess();
}

// Must run once and before any other use of glslang, which the call_once in glslang_compile_stage
// sees to. The string with the default limits is a temporary that lives until the end of its
// statement, long enough for the reader, which copies it.
static void glslang_start(void)
{
   glslang::InitializeProcess();
   glslang_read_limits(GetDefaultTBuiltInResourceString().c_str(), &glslang_resources);
   atexit(glslang_finalize);
}

// Answers true with the SPIR-V words in *spirv, or false with *spirv as it was. The source is a
// single string ended by its terminator. The shader and program objects belong to this call, so
// calls share nothing but the started library and the limits.
bool glslang_compile_stage(const char *source, unsigned stage, std::vector<uint32_t> *spirv)
{
   // Threads that arrive during the first call wait here until glslang_start is done, so none
   // compiles with half-read limits.
   static std::once_flag started;
   std::call_once(started, glslang_start);
   if (stage >= GLSLANG_STAGE_COUNT)
      return false;

   // The number is taken over as it is, so the caller's stages must be numbered as in EShLanguage,
   // where vertex is 0 and fragment is 4.
   EShLanguage language = (EShLanguage)stage;
   const EShMessages messages = (EShMessages)(EShMsgDefault | EShMsgSpvRules | EShMsgVulkanRules);
   glslang::TShader shader(language);
   // glslang keeps the pointer to this array of one string and does not copy the text. Both the
   // parameter and the source must stay in place until parsing is over.
   shader.setStrings(&source, 1);
   // The source is read as GLSL with Vulkan's rules, and the output is aimed at Vulkan 1.0 and
   // SPIR-V 1.0. These settings must come before preprocess and parse, which depend on them.
   shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientVulkan, 100);
   shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
   shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);

   std::string preprocessed;
   // Refuses each #include, so the source has to arrive with its includes already resolved.
   glslang::TShader::ForbidIncluder includer;
   // The version 100 is only a default for a source without a #version line: the first false means
   // that it is not forced over the source's own. parse starts again from the strings set above
   // and does not use the preprocessed text.
   if (!shader.preprocess(&glslang_resources, 100, ENoProfile, false, false, messages, &preprocessed, includer))
   {
      fprintf(stderr, "%s\n", preprocessed.c_str());
      return false;
   }
   if (!shader.parse(&glslang_resources, 100, false, messages))
   {
      log_error("%s\n", shader.getInfoLog());
      log_error("%s\n", shader.getInfoDebugLog());
      return false;
   }

   // Declared after the shader so that it is destroyed first: glslang requires a linked program to
   // go before the shaders linked into it.
   glslang::TProgram program;
   program.addShader(&shader);
   // Needed even for a single stage, because linking makes the intermediate tree that
   // getIntermediate hands out below.
   if (!program.link(messages))
   {
      log_error("%s\n", program.getInfoLog());
      log_error("%s\n", program.getInfoDebugLog());
      return false;
   }

   std::vector<unsigned int> words;
   // The tree exists here, as the one shader added was of this language and the link succeeded.
   // The program still owns it, so the translation must happen before the function returns.
   glslang::GlslangToSpv(*program.getIntermediate(language), words);
   // Replaces what the vector held rather than appending, so a caller can reuse one vector for
   // several stages.
   spirv->assign(words.begin(), words.end());
   return true;
}
