/* A stand-in for the game's Oodle library, loaded by the tests like the real one. Its payload
 * is one reply byte and the output bytes XOR 0x5A. Any argument other than the ones the
 * asset reader must pass gives a negative code naming the argument. */
#include <stdint.h>

#ifndef VNK_OODLE_EXPORT_NAME
#define VNK_OODLE_EXPORT_NAME OodleLZ_Decompress
#endif

__attribute__((visibility("default"))) int64_t VNK_OODLE_EXPORT_NAME(
    const void* src, int64_t src_len, void* dst, int64_t dst_len, int32_t fuzz_safe, int32_t check_crc,
    int32_t verbosity, void* dec_buf_base, int64_t dec_buf_size, void* callback, void* callback_user,
    void* decoder_memory, int64_t decoder_memory_size, int32_t thread_phase) {
  if (fuzz_safe != 1) return -101;
  if (check_crc != 0) return -102;
  if (verbosity != 0) return -103;
  if (dec_buf_base || dec_buf_size || callback || callback_user || decoder_memory || decoder_memory_size) return -104;
  if (thread_phase != 3) return -105;
  if (!src || !dst || src_len < 1 || dst_len < 0 || src_len - 1 < dst_len) return -106;
  const uint8_t* in = (const uint8_t*)src;
  uint8_t* out = (uint8_t*)dst;
  for (int64_t i = 0; i < dst_len; ++i) {
    if (out[i] != 0) return -107; /* the output must arrive zero-filled */
    out[i] = in[1 + i] ^ 0x5A;
  }
  if (in[0] == 1) return dst_len - 1;
  if (in[0] == 2) return -1;
  return dst_len;
}
