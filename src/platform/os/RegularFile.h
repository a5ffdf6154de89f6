#pragma once
// Opening a file for reading only when it is a regular file. A name that comes from
// inside another file (a model's material library, its textures) or from a project may
// lead anywhere: a FIFO would block the reader for ever, a device such as /dev/zero
// would never end. Such names are refused before a single byte is read.
#include <string>

namespace Platform {

// A read-only descriptor (close-on-exec, blocking) of the regular file at path, or -1
// with errno set: the open's own error, EISDIR for a folder, ENODEV for anything else that
// is not a regular file (FIFO, socket, device). The open itself does not wait on a FIFO.
int openRegularFile(const std::string& path);

// The reason for errno values of openRegularFile and the readers built on it.
std::string describeOpenError(int error);

} // namespace Platform
