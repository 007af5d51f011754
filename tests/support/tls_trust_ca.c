/* Adds a certificate (DER file named first) to the LOCAL_MACHINE ROOT
   store of the Wine prefix it runs in, after removing any earlier
   certificate of the same subject; tests/support/tls_fixture.sh runs it
   for the test CA. Exit status 0 when the certificate is trusted. */
#include <windows.h>

#include <wincrypt.h>

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
   if (argc != 2)
   {
      fprintf(stderr, "usage: tls_trust_ca CERTIFICATE.der\n");
      return 2;
   }
   FILE *file = fopen(argv[1], "rb");
   if (!file)
   {
      fprintf(stderr, "tls_trust_ca: cannot read %s\n", argv[1]);
      return 1;
   }
   unsigned char der[16384];
   size_t len = fread(der, 1, sizeof(der), file);
   fclose(file);
   PCCERT_CONTEXT added = CertCreateCertificateContext(X509_ASN_ENCODING, der, (DWORD)len);
   HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
   if (!added || !store)
   {
      fprintf(stderr, "tls_trust_ca: not a certificate, or no ROOT store (0x%lx)\n", GetLastError());
      return 1;
   }
   /* A CA made again keeps its subject: the old one goes. */
   PCCERT_CONTEXT old = NULL;
   while ((old = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_NAME,
                                            &added->pCertInfo->Subject, old)))
   {
      if (!CertCompareCertificate(X509_ASN_ENCODING, old->pCertInfo, added->pCertInfo))
         CertDeleteCertificateFromStore(CertDuplicateCertificateContext(old));
   }
   BOOL ok = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der, (DWORD)len,
                                              CERT_STORE_ADD_REPLACE_EXISTING, NULL);
   if (!ok)
      fprintf(stderr, "tls_trust_ca: not added (0x%lx)\n", GetLastError());
   CertFreeCertificateContext(added);
   CertCloseStore(store, 0);
   return ok ? 0 : 1;
}
