/*
 * Forwards stream output to a C FILE one character at a time and flushes it on destruction.
 */
#include "base/file_stream_buffer.h"

namespace io {

FileStreamBuffer::~FileStreamBuffer() { std::fflush(file); }

FileStreamBuffer::int_type FileStreamBuffer::overflow(int_type c) {
  // An eof argument carries no character, so nothing is written and a non-eof value reports
  // success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  return std::putc(traits_type::to_char_type(c), file);
}

}  // namespace io
