#pragma once
// io::FileStreamBuffer lets the stream printers write to a C FILE stream: a std::streambuf
// without a put area, so every character goes to the FILE through putc. Destroying it flushes
// the FILE; it never closes it.
//
//   io::writeToFile(stderr, [&](std::ostream& out) { out << zone; });

#include <cstdio>
#include <ostream>
#include <streambuf>

namespace io {

class FileStreamBuffer : public std::streambuf {
 public:
  explicit FileStreamBuffer(std::FILE* output) : file(output) {}
  ~FileStreamBuffer() override;

 protected:
  int_type overflow(int_type c) override;

 private:
  std::FILE* file;
};

// Runs a stream printer on a FILE stream and flushes the FILE afterwards.
template <typename Print>
void writeToFile(std::FILE* file, Print print) {
  FileStreamBuffer buffer(file);
  std::ostream out(&buffer);
  print(out);
}

}  // namespace io
