#pragma once

// Whether a decoder of the library reads the file at path, told by its first
// bytes alone, as ReadFileIntoDIB chooses its decoder: never by the name. A
// file that is recognised may still fail to decode (damaged, too large); one
// that is not would be kImgLibUnsupported. Reads at most a few KiB; false for
// a path that does not open as a regular file or an empty file.
bool ImgLibRecognises(const char* path);
