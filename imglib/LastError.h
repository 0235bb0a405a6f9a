#pragma once

namespace imglib {

// The calling thread's last failure code, as GetLastImgLibError reports it.
void setLastError(int code);
int lastError();

} // namespace imglib
