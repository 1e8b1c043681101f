/* The codec library shared by the client and the updater.
 * Each call takes one byte string and returns a new one that the caller owns
 * and releases with PMCodeFree. The result is also zero-terminated. */
#ifndef PMCODE_H
#define PMCODE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PMCODE_API __attribute__((visibility("default")))

/* Standard Base64 with padding, no line breaks. */
PMCODE_API char *Base64Encode(const char *in, size_t inLength, size_t *outLength);

/* Accepts padded and unpadded input and ignores blanks and line breaks.
 * Input that is not Base64 decodes to an empty string. */
PMCODE_API char *Base64Decode(const char *in, size_t inLength, size_t *outLength);

PMCODE_API void PMCodeFree(char *result);

#ifdef __cplusplus
}
#endif

#endif
