/* The HLSL compiler of the tests: a d3dcompiler_47.dll of our own over
 * vkd3d-shader (built from Debian's Wine 10 source), placed beside a test
 * executable and chosen with WINEDLLOVERRIDES="d3dcompiler_47=n", so that
 * the programs Wine's own compiler rejects are compiled under Wine too.
 * The program itself always uses the system's compiler. */
#define COBJMACROS
#include <windows.h>
#include <d3dcommon.h>
#include <d3dcompiler.h>

#include <stdlib.h>
#include <string.h>

#include <vkd3d_shader.h>

/* vkd3d's debug channel reads its level from this variable's value. */
const char *const vkd3d_dbg_env_name = "VKD3D_SHADER_DEBUG";

/* A COM blob made of one zeroed buffer, a reference count and the size the caller asked for. The
   interface has to stay the first member, because blob_from turns an interface pointer into the
   struct by a plain cast. */
struct blob
{
   ID3DBlob iface;
   LONG refcount;
   SIZE_T size;
   void *data;
};

static struct blob *blob_from(ID3DBlob *iface)
{
   return (struct blob *)iface;
}

/* Success hands out a second reference to the same object, so the caller owes one more release. An
   unknown interface id leaves a null pointer in the output and the count unchanged. */
static HRESULT STDMETHODCALLTYPE blob_query_interface(ID3DBlob *iface, REFIID riid, void **out)
{
   if (IsEqualGUID(riid, &IID_ID3D10Blob) || IsEqualGUID(riid, &IID_IUnknown))
   {
      ID3D10Blob_AddRef(iface);
      *out = iface;
      return S_OK;
   }
   *out = NULL;
   return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE blob_add_ref(ID3DBlob *iface)
{
   return (ULONG)InterlockedIncrement(&blob_from(iface)->refcount);
}

/* The release that brings the count to zero frees the buffer first and then the struct that points
   to it. The count to return is kept in a local, since the struct may be gone by then. */
static ULONG STDMETHODCALLTYPE blob_release(ID3DBlob *iface)
{
   struct blob *blob = blob_from(iface);
   LONG left = InterlockedDecrement(&blob->refcount);
   if (!left)
   {
      free(blob->data);
      free(blob);
   }
   return (ULONG)left;
}

static void *STDMETHODCALLTYPE blob_get_buffer_pointer(ID3DBlob *iface)
{
   return blob_from(iface)->data;
}

static SIZE_T STDMETHODCALLTYPE blob_get_buffer_size(ID3DBlob *iface)
{
   return blob_from(iface)->size;
}

static ID3D10BlobVtbl blob_vtbl = {
   blob_query_interface, blob_add_ref, blob_release, blob_get_buffer_pointer, blob_get_buffer_size,
};

/* The new blob starts with one reference, which belongs to the caller. A size of 0 still allocates
   one byte, so a null from calloc can only mean that memory ran out, while the reported size stays
   0. The output pointer is written only on success. */
__declspec(dllexport) HRESULT WINAPI D3DCreateBlob(SIZE_T size, ID3DBlob **out)
{
   struct blob *blob = calloc(1, sizeof(*blob));
   if (!blob || !(blob->data = calloc(1, size ? size : 1)))
   {
      free(blob);
      return E_OUTOFMEMORY;
   }
   blob->iface.lpVtbl = &blob_vtbl;
   blob->refcount = 1;
   blob->size = size;
   *out = &blob->iface;
   return S_OK;
}

/* Copies the bytes, so the caller may free its source as soon as this returns. On failure nothing
   is copied and the HRESULT of the creation is passed on. */
static HRESULT blob_of(const void *data, size_t size, ID3DBlob **out)
{
   HRESULT result = D3DCreateBlob(size, out);
   if (SUCCEEDED(result))
      memcpy(blob_from(*out)->data, data, size);
   return result;
}

/* The caller's include handler opens the files a source includes
 * (D3DX hands its own, which reads them beside the source file). */
static int include_open(const char *filename, bool local, const char *parent_data, void *context,
                        struct vkd3d_shader_code *out)
{
   /* The context is the interface pointer that D3DCompile2 stored in include_context. The
      handler's buffer is passed to vkd3d without a copy, so it has to stay valid until
      include_close gives the same pointer back to the handler. */
   ID3DInclude *include = (ID3DInclude *)context;
   const void *data = NULL;
   UINT size = 0;
   if (FAILED(include->lpVtbl->Open(include, local ? D3D_INCLUDE_LOCAL : D3D_INCLUDE_SYSTEM, filename, parent_data,
                                    &data, &size)))
      return VKD3D_ERROR;
   out->code = data;
   out->size = size;
   return VKD3D_OK;
}

static void include_close(const struct vkd3d_shader_code *code, void *context)
{
   ID3DInclude *include = (ID3DInclude *)context;
   include->lpVtbl->Close(include, code->code);
}

/* Translates a Direct3D compile call into one vkd3d_shader_compile call and copies the results
   into blobs. Both outputs are cleared before anything can fail, so a caller never sees stale
   pointers in them. The flags and the secondary data have no effect. A missing target or shader
   output gives E_NOTIMPL, a failed compilation E_FAIL. */
__declspec(dllexport) HRESULT WINAPI
   D3DCompile2(const void *data, SIZE_T data_size, const char *filename, const D3D_SHADER_MACRO *defines,
               ID3DInclude *include, const char *entrypoint, const char *target, UINT flags, UINT effect_flags,
               UINT secondary_flags, const void *secondary_data, SIZE_T secondary_data_size, ID3DBlob **shader,
               ID3DBlob **error_messages)
{
   (void)flags;
   (void)effect_flags;
   (void)secondary_flags;
   (void)secondary_data;
   (void)secondary_data_size;
   if (shader)
      *shader = NULL;
   if (error_messages)
      *error_messages = NULL;
   if (!target || !shader)
      return E_NOTIMPL;

   /* The macro array carries no length and ends at the first entry with a null name. With A, B and
      a null entry the count is 2, and a null array counts as 0. */
   unsigned macro_count = 0;
   while (defines && defines[macro_count].Name)
      macro_count++;

   struct vkd3d_shader_preprocess_info preprocess = {0};
   preprocess.type = VKD3D_SHADER_STRUCTURE_TYPE_PREPROCESS_INFO;
   /* The cast relies on both structures being a name pointer followed by a value pointer, so the
      caller's array is used in place. */
   preprocess.macros = (const struct vkd3d_shader_macro *)defines;
   preprocess.macro_count = macro_count;
   /* The standard handler (the value 1) is vkd3d's own file reading. */
   if (include && include != D3D_COMPILE_STANDARD_FILE_INCLUDE)
   {
      preprocess.pfn_open_include = include_open;
      preprocess.pfn_close_include = include_close;
      preprocess.include_context = include;
   }
   struct vkd3d_shader_hlsl_source_info hlsl = {0};
   hlsl.type = VKD3D_SHADER_STRUCTURE_TYPE_HLSL_SOURCE_INFO;
   /* The structures form a chain through their next pointers: compile info, then HLSL info, then
      preprocess info. They are locals that vkd3d reads during the call, so they must stay in scope
      until it returns. */
   hlsl.next = &preprocess;
   hlsl.entry_point = entrypoint;
   hlsl.profile = target;
   struct vkd3d_shader_compile_option option = {VKD3D_SHADER_COMPILE_OPTION_API_VERSION, VKD3D_SHADER_API_VERSION_1_14};
   struct vkd3d_shader_compile_info info = {0};
   info.type = VKD3D_SHADER_STRUCTURE_TYPE_COMPILE_INFO;
   info.next = &hlsl;
   info.source.code = data;
   info.source.size = data_size;
   info.source_type = VKD3D_SHADER_SOURCE_HLSL;
   /* Shader models 4 and 5 are token streams in a DXBC container, the
    * older ones plain Direct3D 9 byte code. */
   info.target_type = target[3] >= '4' ? VKD3D_SHADER_TARGET_DXBC_TPF : VKD3D_SHADER_TARGET_D3D_BYTECODE;
   info.options = &option;
   info.option_count = 1;
   info.log_level = VKD3D_SHADER_LOG_INFO;
   info.source_name = filename;

   struct vkd3d_shader_code code = {0};
   char *messages = NULL;
   int ret = vkd3d_shader_compile(&info, &code, &messages);
   /* Messages are handed over before the result is looked at, because a successful compilation can
      leave warnings too. The size includes the terminating NUL, so the blob's data can be read as
      a C string. */
   if (messages && messages[0] && error_messages)
      blob_of(messages, strlen(messages) + 1, error_messages);
   vkd3d_shader_free_messages(messages);
   if (ret < 0)
      return E_FAIL;
   /* The byte code moves into a blob of our own, after which vkd3d frees its buffer by its own
      function. The copy's result is kept and returned only after that, so running out of memory
      does not leak the code. */
   HRESULT result = blob_of(code.code, code.size, shader);
   vkd3d_shader_free_shader_code(&code);
   return result;
}

__declspec(dllexport) HRESULT WINAPI
   D3DCompile(const void *data, SIZE_T data_size, const char *filename, const D3D_SHADER_MACRO *defines,
              ID3DInclude *include, const char *entrypoint, const char *target, UINT flags, UINT effect_flags,
              ID3DBlob **shader, ID3DBlob **error_messages)
{
   return D3DCompile2(data, data_size, filename, defines, include, entrypoint, target, flags, effect_flags, 0, NULL, 0,
                      shader, error_messages);
}

__declspec(dllexport) HRESULT WINAPI
   D3DCompileFromFile(const WCHAR *filename, const D3D_SHADER_MACRO *defines, ID3DInclude *include,
                      const char *entrypoint, const char *target, UINT flags1, UINT flags2, ID3DBlob **code,
                      ID3DBlob **errors)
{
   HANDLE file = CreateFileW(filename, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
   if (file == INVALID_HANDLE_VALUE)
      return HRESULT_FROM_WIN32(GetLastError());
   DWORD size = GetFileSize(file, NULL);
   /* An unreadable size leaves text null, which the check below turns into E_FAIL. An empty file
      gets a one-byte buffer, so it does not look like a failed allocation. */
   char *text = size == INVALID_FILE_SIZE ? NULL : malloc(size ? size : 1);
   DWORD read = 0;
   /* A short read counts as a failure, so the compiler is never given a source cut off in the
      middle. The handle is closed on either outcome before the result is examined. */
   BOOL ok = text && ReadFile(file, text, size, &read, NULL) && read == size;
   CloseHandle(file);
   if (!ok)
   {
      free(text);
      return E_FAIL;
   }
   char name[MAX_PATH];
   WideCharToMultiByte(CP_UTF8, 0, filename, -1, name, sizeof(name), NULL, NULL);
   HRESULT result = D3DCompile(text, size, name, defines, include, entrypoint, target, flags1, flags2, code, errors);
   free(text);
   return result;
}
