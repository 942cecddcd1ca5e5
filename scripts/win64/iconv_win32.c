/* iconv over MultiByteToWideChar / WideCharToMultiByte; see iconv.h for what it covers. */
#include "iconv.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <windows.h>

/* Allocated by iconv_open and freed by iconv_close; iconv only reads it, so nothing carries over
   from one call to the next. */
struct converter {
    UINT from;
    UINT to;
};

static int same_name(const char* a, const char* b) {
    /* Encoding names compare without case, '-' or '_': "UTF-8" = "utf8", "BIG-5" = "Big5",
       "ISO-8859-1" = "ISO8859-1". */
    for (;;) {
        /* Skipped before every comparison, the end of the string included, so a trailing separator
           does not matter either. */
        while (*a == '-' || *a == '_')
            ++a;
        while (*b == '-' || *b == '_')
            ++b;
        char ca = *a >= 'a' && *a <= 'z' ? (char)(*a - 'a' + 'A') : *a;
        char cb = *b >= 'a' && *b <= 'z' ? (char)(*b - 'a' + 'A') : *b;
        if (ca != cb)
            return 0;
        /* Both characters are equal here, so one test finds the end of both names. */
        if (ca == '\0')
            return 1;
        ++a;
        ++b;
    }
}

/* Returns 0 for an unknown name. Win32 reads 0 as CP_ACP, the system's ANSI code page, so callers
   must reject it rather than pass it on. */
static UINT code_page(const char* name) {
    static const struct {
        const char* name;
        UINT page;
    } pages[] = {
        {"UTF-8", CP_UTF8},   {"SJIS", 932},         {"SHIFT_JIS", 932},    {"CP932", 932},
        {"BIG5", 950},        {"CP950", 950},        {"CP437", 437},        {"IBM437", 437},
        {"ISO8859-1", 28591}, {"ISO8859-2", 28592},  {"ISO8859-3", 28593},  {"ISO8859-4", 28594},
        {"ISO8859-5", 28595}, {"ISO8859-6", 28596},  {"ISO8859-7", 28597},  {"ISO8859-8", 28598},
        {"ISO8859-9", 28599}, {"ISO8859-13", 28603}, {"ISO8859-15", 28605},
    };
    for (size_t i = 0; i < sizeof pages / sizeof pages[0]; ++i)
        if (same_name(pages[i].name, name))
            return pages[i].page;
    return 0;
}

iconv_t iconv_open(const char* tocode, const char* fromcode) {
    UINT to = code_page(tocode);
    UINT from = code_page(fromcode);
    /* A name in the table is not enough: the code page must also be installed. Suffixes are not
       stripped, so "UTF-8//TRANSLIT" ends here too. */
    if (to == 0 || from == 0 || !IsValidCodePage(from) || !IsValidCodePage(to)) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    struct converter* cd = malloc(sizeof *cd);
    if (!cd) {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    cd->from = from;
    cd->to = to;
    return cd;
}

int iconv_close(iconv_t cd) {
    if (cd == (iconv_t)-1 || cd == NULL) {
        errno = EBADF;
        return -1;
    }
    free(cd);
    return 0;
}

size_t iconv(iconv_t handle, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft) {
    const struct converter* cd = handle;
    if (handle == (iconv_t)-1 || handle == NULL) {
        errno = EBADF;
        return (size_t)-1;
    }
    /* No shift state is kept between calls, so a reset has nothing to do. */
    if (inbuf == NULL || *inbuf == NULL || *inbytesleft == 0)
        return 0;
    /* The Win32 calls take int lengths and read -1 as "NUL-terminated", so the size must fit
       before the cast. */
    if (*inbytesleft > INT_MAX) {
        errno = E2BIG;
        return (size_t)-1;
    }
    int in_len = (int)*inbytesleft;
    /* MB_ERR_INVALID_CHARS turns malformed input into a failure instead of U+FFFD. */
    int wide_len = MultiByteToWideChar(cd->from, MB_ERR_INVALID_CHARS, *inbuf, in_len, NULL, 0);
    /* With no output buffer the call only measures. A character cut off at the end of the input
       also ends up here, as EILSEQ. */
    if (wide_len <= 0) {
        errno = EILSEQ;
        return (size_t)-1;
    }
    WCHAR* wide = malloc(sizeof(WCHAR) * (size_t)wide_len);
    if (!wide) {
        errno = ENOMEM;
        return (size_t)-1;
    }
    MultiByteToWideChar(cd->from, MB_ERR_INVALID_CHARS, *inbuf, in_len, wide, wide_len);
    /* WC_ERR_INVALID_CHARS is not accepted for the other code pages in the table; for those, lossy
       reports a character replaced by the default one. */
    DWORD flags = cd->to == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
    BOOL lossy = FALSE;
    BOOL* lossy_p = cd->to == CP_UTF8 ? NULL : &lossy; /* UTF-8 refuses a default-char pointer. */
    int out_len = WideCharToMultiByte(cd->to, flags, wide, wide_len, NULL, 0, NULL, lossy_p);
    if (out_len <= 0 || lossy) {
        free(wide);
        errno = EILSEQ;
        return (size_t)-1;
    }
    /* Checked before any output is written or pointer moved, so the caller can retry with a larger
       buffer. The ISO-8859-1 byte E9 becomes C3 A9 in UTF-8: out_len is 2, and one byte of room
       gives E2BIG. */
    if ((size_t)out_len > *outbytesleft) {
        free(wide);
        errno = E2BIG;
        return (size_t)-1;
    }
    WideCharToMultiByte(cd->to, flags, wide, wide_len, *outbuf, out_len, NULL, NULL);
    free(wide);
    *inbuf += *inbytesleft;
    *inbytesleft = 0;
    *outbuf += out_len;
    *outbytesleft -= (size_t)out_len;
    /* iconv returns the number of irreversible conversions; those flagged as lossy have already
       failed above. */
    return 0;
}
