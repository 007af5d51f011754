#include "network/net_tls.h"

#include <winsock2.h>

#define SECURITY_WIN32
#include <windows.h>

#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <stdlib.h>
#include <string.h>

#include <new>
#include <vector>

#include "kelora-common/encodings/utf.h"
#include "kelora-common/log/log.h"
#include "network/net_socket.h"

// Ciphertext taken in one read and kept before decryption: many records
// (the transfer task reads once a step, a millisecond apart), and all a
// handshake may bring before it completes (a certificate chain).
#define NET_TLS_IN_MAX (1u << 20)
// The content type of an alert record (close_notify among them).
#define NET_TLS_RECORD_ALERT 21
// One wait of the handshake, so that the deadline's clock is looked at.
#define NET_TLS_WAIT_SLICE_MS 100u

#define NET_TLS_REQUEST                                                                                   \
   (ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY | \
    ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION)

struct net_tls
{
   int fd;
   CredHandle credentials;
   CtxtHandle context;
   bool have_credentials;
   bool have_context;
   wchar_t *host;
   SecPkgContext_StreamSizes sizes;
   char in[NET_TLS_IN_MAX]; // ciphertext not decrypted yet
   size_t in_len;
   std::vector<char> plain; // decrypted, not handed out yet
   size_t plain_at;         // first byte of plain not handed out
   bool ended;              // the server's close_notify came
};

void net_tls_free(struct net_tls *tls)
{
   if (!tls)
      return;
   if (tls->have_context)
      DeleteSecurityContext(&tls->context);
   if (tls->have_credentials)
      FreeCredentialsHandle(&tls->credentials);
   free(tls->host);
   delete tls;
}

// Sends a token SChannel made and frees it; false when it did not go out.
static bool net_tls_send_token(struct net_tls *tls, SecBuffer *token)
{
   bool sent = true;
   if (token->pvBuffer && token->cbBuffer)
      sent = net_socket_send_all_blocking(tls->fd, token->pvBuffer, token->cbBuffer);
   if (token->pvBuffer)
      FreeContextBuffer(token->pvBuffer);
   token->pvBuffer = NULL;
   token->cbBuffer = 0;
   return sent;
}

// Keeps only the bytes SChannel left unread (the extra buffer, if any).
static void net_tls_keep_extra(struct net_tls *tls, const SecBuffer *extra)
{
   size_t keep = extra->BufferType == SECBUFFER_EXTRA && extra->cbBuffer <= tls->in_len ? extra->cbBuffer : 0;
   memmove(tls->in, tls->in + tls->in_len - keep, keep);
   tls->in_len = keep;
}

// One read into tls->in: the bytes read, 0 while none wait (or no room
// is left), -1 at the close, -2 on a failure.
static int net_tls_read(struct net_tls *tls)
{
   if (tls->in_len == NET_TLS_IN_MAX)
      return 0;
   int got = recv((SOCKET)tls->fd, tls->in + tls->in_len, (int)(NET_TLS_IN_MAX - tls->in_len), 0);
   if (got > 0)
      tls->in_len += (size_t)got;
   if (got > 0)
      return got;
   if (got < 0 && WSAGetLastError() == WSAEWOULDBLOCK)
      return 0;
   return got == 0 ? -1 : -2;
}

// The handshake's steps until SChannel is content; false on any failure
// or when the server keeps us waiting past the deadline.
static bool net_tls_handshake(struct net_tls *tls, uint64_t deadline_usec, uint64_t (*clock_usec)(void))
{
   SecBuffer out = {0, SECBUFFER_TOKEN, NULL};
   SecBufferDesc out_desc = {SECBUFFER_VERSION, 1, &out};
   ULONG attributes = 0;
   SECURITY_STATUS status = InitializeSecurityContextW(&tls->credentials, NULL, tls->host, NET_TLS_REQUEST, 0, 0, NULL,
                                                       0, &tls->context, &out_desc, &attributes, NULL);
   if (status != SEC_I_CONTINUE_NEEDED)
   {
      log_error("[http] TLS with %ls could not start (0x%08lx).\n", tls->host, (unsigned long)status);
      return false;
   }
   tls->have_context = true;
   if (!net_tls_send_token(tls, &out))
      return false;
   bool need_bytes = true;
   for (;;)
   {
      if (need_bytes)
      {
         if (tls->in_len == NET_TLS_IN_MAX)
            return false;
         int got = net_tls_read(tls);
         if (got < 0)
         {
            log_error("[http] TLS with %ls: the server closed during the handshake.\n", tls->host);
            return false;
         }
         if (got == 0)
         {
            if (clock_usec() >= deadline_usec)
            {
               log_error("[http] TLS with %ls: no answer to the handshake.\n", tls->host);
               return false;
            }
            if (net_socket_wait(tls->fd, false, NET_TLS_WAIT_SLICE_MS) < 0)
               return false;
            continue;
         }
      }
      SecBuffer in[2] = {{(unsigned long)tls->in_len, SECBUFFER_TOKEN, tls->in}, {0, SECBUFFER_EMPTY, NULL}};
      SecBufferDesc in_desc = {SECBUFFER_VERSION, 2, in};
      out = {0, SECBUFFER_TOKEN, NULL};
      status = InitializeSecurityContextW(&tls->credentials, &tls->context, tls->host, NET_TLS_REQUEST, 0, 0, &in_desc,
                                          0, NULL, &out_desc, &attributes, NULL);
      if (status == SEC_E_INCOMPLETE_MESSAGE)
      {
         need_bytes = true;
         continue;
      }
      if (!net_tls_send_token(tls, &out))
         return false;
      if (status == SEC_E_OK)
      {
         // What follows the handshake is the first application data.
         net_tls_keep_extra(tls, &in[1]);
         return true;
      }
      if (status != SEC_I_CONTINUE_NEEDED)
      {
         log_error("[http] TLS handshake with %ls failed (0x%08lx).\n", tls->host, (unsigned long)status);
         return false;
      }
      net_tls_keep_extra(tls, &in[1]);
      need_bytes = tls->in_len == 0;
   }
}

// Why a chain or the policy refused the certificate, in words for the log.
static const char *net_tls_reason(DWORD chain_status, DWORD policy_error)
{
   if (chain_status & CERT_TRUST_IS_NOT_TIME_VALID)
      return "expired or not yet valid";
   if (chain_status & CERT_TRUST_IS_PARTIAL_CHAIN)
      return "issued by an unknown authority";
   if (chain_status & CERT_TRUST_IS_UNTRUSTED_ROOT)
      return "its root is not trusted (self-signed)";
   if (chain_status & CERT_TRUST_IS_REVOKED)
      return "revoked";
   if (chain_status & CERT_TRUST_IS_NOT_SIGNATURE_VALID)
      return "a signature does not match";
   if (chain_status & CERT_TRUST_IS_NOT_VALID_FOR_USAGE)
      return "not for server use";
   if (chain_status)
      return "its chain is not valid";
   switch (policy_error)
   {
      case (DWORD)CERT_E_CN_NO_MATCH:
         return "issued for another host";
      case (DWORD)CERT_E_EXPIRED:
         return "expired or not yet valid";
      case (DWORD)CERT_E_UNTRUSTEDROOT:
         return "its root is not trusted (self-signed)";
      default:
         return "refused by the SSL policy";
   }
}

// The server's certificate: a chain for server use that ends in a trusted
// root and has no error, and the SSL policy's consent for the host name.
// Both: under Wine the policy alone passed a leaf of an unknown authority.
static bool net_tls_certificate_trusted(struct net_tls *tls)
{
   PCCERT_CONTEXT certificate = NULL;
   if (QueryContextAttributesW(&tls->context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK ||
       !certificate)
   {
      log_error("[http] Refused the server %ls: it showed no certificate.\n", tls->host);
      return false;
   }
   LPSTR usage[] = {(LPSTR)szOID_PKIX_KP_SERVER_AUTH};
   CERT_CHAIN_PARA chain_para = {};
   chain_para.cbSize = sizeof(chain_para);
   chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
   chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
   chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
   PCCERT_CHAIN_CONTEXT chain = NULL;
   DWORD chain_status = CERT_TRUST_IS_PARTIAL_CHAIN;
   DWORD policy_error = (DWORD)TRUST_E_FAIL;
   if (CertGetCertificateChain(NULL, certificate, NULL, certificate->hCertStore, &chain_para, 0, NULL, &chain))
   {
      chain_status = chain->TrustStatus.dwErrorStatus;
      HTTPSPolicyCallbackData https = {};
      https.cbStruct = sizeof(https);
      https.dwAuthType = AUTHTYPE_SERVER;
      https.pwszServerName = tls->host;
      CERT_CHAIN_POLICY_PARA policy = {};
      policy.cbSize = sizeof(policy);
      policy.pvExtraPolicyPara = &https;
      CERT_CHAIN_POLICY_STATUS verdict = {};
      verdict.cbSize = sizeof(verdict);
      if (CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &verdict))
         policy_error = verdict.dwError;
      CertFreeCertificateChain(chain);
   }
   CertFreeCertificateContext(certificate);
   if (chain_status == 0 && policy_error == 0)
      return true;
   log_error("[http] Refused the certificate of %ls: %s (chain status 0x%08lx, policy 0x%08lx).\n", tls->host,
             net_tls_reason(chain_status, policy_error), (unsigned long)chain_status, (unsigned long)policy_error);
   return false;
}

struct net_tls *net_tls_connect(int fd, const char *host, uint64_t deadline_usec, uint64_t (*clock_usec)(void))
{
   struct net_tls *tls = new (std::nothrow) net_tls();
   if (!tls)
      return NULL;
   tls->fd = fd;
   tls->host = utf8_to_wide_alloc(host);
   SCHANNEL_CRED credentials = {};
   credentials.dwVersion = SCHANNEL_CRED_VERSION;
   credentials.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
   bool made = tls->host && AcquireCredentialsHandleW(NULL, (SEC_WCHAR *)UNISP_NAME_W, SECPKG_CRED_OUTBOUND, NULL,
                                                      &credentials, NULL, NULL, &tls->credentials, NULL) == SEC_E_OK;
   tls->have_credentials = made;
   if (!made)
      log_error("[http] TLS is not available for %s.\n", host);
   if (!made || !net_tls_handshake(tls, deadline_usec, clock_usec) || !net_tls_certificate_trusted(tls) ||
       QueryContextAttributesW(&tls->context, SECPKG_ATTR_STREAM_SIZES, &tls->sizes) != SEC_E_OK)
   {
      net_tls_free(tls);
      return NULL;
   }
   return tls;
}

bool net_tls_send_all(struct net_tls *tls, const void *data, size_t len)
{
   const char *p = (const char *)data;
   std::vector<char> record(tls->sizes.cbHeader + tls->sizes.cbMaximumMessage + tls->sizes.cbTrailer);
   while (len > 0)
   {
      size_t piece = len < tls->sizes.cbMaximumMessage ? len : tls->sizes.cbMaximumMessage;
      memcpy(record.data() + tls->sizes.cbHeader, p, piece);
      SecBuffer buffers[4] = {
         {tls->sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
         {(unsigned long)piece, SECBUFFER_DATA, record.data() + tls->sizes.cbHeader},
         {tls->sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + tls->sizes.cbHeader + piece},
         {0, SECBUFFER_EMPTY, NULL},
      };
      SecBufferDesc desc = {SECBUFFER_VERSION, 4, buffers};
      if (EncryptMessage(&tls->context, 0, &desc, 0) != SEC_E_OK)
         return false;
      if (!net_socket_send_all_blocking(tls->fd, record.data(),
                                        buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer))
         return false;
      p += piece;
      len -= piece;
   }
   return true;
}

// Hands out what is decrypted and waiting, at most size bytes.
static size_t net_tls_hand_out(struct net_tls *tls, char *out, size_t size)
{
   size_t waiting = tls->plain.size() - tls->plain_at;
   size_t count = waiting < size ? waiting : size;
   memcpy(out, tls->plain.data() + tls->plain_at, count);
   tls->plain_at += count;
   if (tls->plain_at == tls->plain.size())
   {
      tls->plain.clear();
      tls->plain_at = 0;
   }
   return count;
}

// Decrypts every whole record in tls->in into tls->plain: 0 when more
// ciphertext is needed, -1 at the server's close_notify, -2 on a failure.
static int net_tls_decrypt(struct net_tls *tls)
{
   while (tls->in_len)
   {
      SecBuffer buffers[4] = {
         {(unsigned long)tls->in_len, SECBUFFER_DATA, tls->in},
         {0, SECBUFFER_EMPTY, NULL},
         {0, SECBUFFER_EMPTY, NULL},
         {0, SECBUFFER_EMPTY, NULL},
      };
      SecBufferDesc desc = {SECBUFFER_VERSION, 4, buffers};
      // The record's type, readable before decryption up to TLS 1.2.
      bool alert = (unsigned char)tls->in[0] == NET_TLS_RECORD_ALERT;
      SECURITY_STATUS status = DecryptMessage(&tls->context, &desc, 0, NULL);
      if (status == SEC_E_INCOMPLETE_MESSAGE)
         return 0;
      if (status == SEC_I_CONTEXT_EXPIRED)
         return -1;
      if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE)
         return -2;
      const SecBuffer *extra = NULL;
      size_t data = 0;
      for (const SecBuffer &b : buffers)
      {
         if (b.BufferType == SECBUFFER_DATA && b.cbBuffer)
         {
            tls->plain.insert(tls->plain.end(), (const char *)b.pvBuffer, (const char *)b.pvBuffer + b.cbBuffer);
            data += b.cbBuffer;
         }
         else if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer)
            extra = &b;
      }
      SecBuffer none = {0, SECBUFFER_EMPTY, NULL};
      net_tls_keep_extra(tls, extra ? extra : &none);
      // Wine's SChannel answers the server's close_notify with success and
      // no data, where Windows says SEC_I_CONTEXT_EXPIRED.
      if (alert && !data && status == SEC_E_OK)
         return -1;
      // A server's message after the handshake (a TLS 1.3 session ticket)
      // goes back to SChannel, which may answer it.
      if (status == SEC_I_RENEGOTIATE)
      {
         SecBuffer in[2] = {{(unsigned long)tls->in_len, SECBUFFER_TOKEN, tls->in}, {0, SECBUFFER_EMPTY, NULL}};
         SecBufferDesc in_desc = {SECBUFFER_VERSION, 2, in};
         SecBuffer out = {0, SECBUFFER_TOKEN, NULL};
         SecBufferDesc out_desc = {SECBUFFER_VERSION, 1, &out};
         ULONG attributes = 0;
         status = InitializeSecurityContextW(&tls->credentials, &tls->context, tls->host, NET_TLS_REQUEST, 0, 0,
                                             &in_desc, 0, NULL, &out_desc, &attributes, NULL);
         if (!net_tls_send_token(tls, &out) || (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED))
            return -2;
         net_tls_keep_extra(tls, &in[1]);
      }
   }
   return 0;
}

int64_t net_tls_recv(struct net_tls *tls, char *out, size_t size, bool *activity)
{
   *activity = false;
   if (tls->plain.size() > tls->plain_at)
      return (int64_t)net_tls_hand_out(tls, out, size);
   if (tls->ended)
      return -1;
   int got = net_tls_read(tls);
   if (got == -2)
      return -2;
   *activity = got > 0;
   int decrypted = net_tls_decrypt(tls);
   tls->ended = decrypted == -1;
   if (tls->plain.size() > tls->plain_at)
      return (int64_t)net_tls_hand_out(tls, out, size);
   if (decrypted < 0)
      return decrypted;
   // A close without the session's own end could have cut the data.
   return got == -1 ? -2 : 0;
}
