/* iconv for the Windows dependency prefix, over the Win32 code page API.
 *
 * zbar's QR text decoder needs iconv, and no iconv for mingw-w64 is available from Debian's source
 * packages. This covers what zbar asks for: conversions to UTF-8 from UTF-8, the ISO 8859 parts
 * Windows has a code page for, CP437, Shift JIS and Big5.
 *
 * A conversion is all or nothing: on any error (EILSEQ, EINVAL, E2BIG) nothing is consumed or
 * written, which is enough for callers that treat every error as "not this encoding". */
#ifndef VRNT_WIN64_ICONV_H
#define VRNT_WIN64_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* iconv_t;

iconv_t iconv_open(const char* tocode, const char* fromcode);
size_t iconv(iconv_t cd, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
