#pragma once

#include <unistd.h>

#include <cstddef>

// Reads `size` bytes from the socket, as many reads as it takes; false at its end or an error.
inline bool ReadExactly(int socket, char* buffer, std::ptrdiff_t size) {
  for (std::ptrdiff_t done = 0; done < size;) {
    const ssize_t got = ::read(socket, buffer + done, static_cast<size_t>(size - done));
    if (got <= 0) return false;
    done += got;
  }
  return true;
}
